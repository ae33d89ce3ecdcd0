#pragma once

#include <QAccessibleInterface>

// An item a widget paints itself (a calendar day, a list row, a bar of a chart), as screen readers see it: a child
// of the widget's interface with no object, no children and a read-only text. The item says whether it is still
// there, its parent, role, name, place and state.
class CAccessibleLeaf : public QAccessibleInterface
{
public:
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        const QAccessibleInterface* up = parent();
        return up ? up->window() : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
};
