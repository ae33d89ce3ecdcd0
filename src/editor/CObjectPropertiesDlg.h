#pragma once

#include <QDialog>
#include <QSizeF>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;

// "Object Properties" of a picture: its own size, and the size it is shown at, in pixels or as a percentage of
// its own size, optionally keeping its shape.
class CObjectPropertiesDlg : public QDialog
{
    Q_OBJECT

public:
    CObjectPropertiesDlg(const QSizeF& natural, const QSizeF& shown, QWidget* parent = nullptr);

    QSizeF DisplaySize() const;
    QDoubleSpinBox* WidthBox() const { return m_width; }
    QDoubleSpinBox* HeightBox() const { return m_height; }
    QDoubleSpinBox* ScaleBox() const { return m_scale; }
    QCheckBox* KeepShapeBox() const { return m_keepShape; }

private:
    QSizeF m_natural;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QDoubleSpinBox* m_scale = nullptr;
    QCheckBox* m_keepShape = nullptr;
    bool m_updating = false;
};
