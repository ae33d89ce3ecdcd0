#pragma once

#include "print/PrintDialogs.h"

class QWidget;

// The font dialog of the page settings: the program's own font dialog without colour and strike-out.
class CPrintFontChooser : public CFontSpecChooser
{
public:
    explicit CPrintFontChooser(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::optional<QFont> ChooseFont(const QFont& initial) override;

private:
    QWidget* m_parent;
};
