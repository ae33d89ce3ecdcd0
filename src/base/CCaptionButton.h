#pragma once

#include <QPushButton>
#include <QStyle>

// A command button of the dialogs with picture buttons (topic list, bookmarks, Thought of the Day): a picture at
// the left and a two-line caption, the command's name (with its mnemonic) over a line saying what it does.
class CCaptionButton : public QPushButton
{
    Q_OBJECT

public:
    CCaptionButton(const QString& name, const QString& description, const QIcon& picture, QWidget* parent = nullptr);

    const QString& Name() const { return m_name; }
    const QString& Description() const { return m_description; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QString m_description;
};

// A picture for a caption button: the icon theme's when it has one, else the style's.
QIcon CaptionButtonPicture(const QWidget& widget, const char* themeName, QStyle::StandardPixmap fallback);
