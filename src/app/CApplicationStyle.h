#pragma once

#include <QIcon>
#include <QProxyStyle>

// The desktop's style with the few standard pictures the program draws itself.
class CApplicationStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QIcon m_programIcon;
};
