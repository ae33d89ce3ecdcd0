/*
 * Gives a widget that draws its own items an accessible tree: one interface for the widget and one
 * for each item, made when first asked for. The factory picks out the widgets that implement
 * CPaintedItems, so it has to be installed before such a widget is first queried. The interfaces
 * hold no copy of the items; they ask the widget each time, so text, place and state follow what
 * it holds now. Changes of the current item are not noticed by themselves: the widget reports them
 * through the notify function.
 */
#include "review/PaintedItems.h"

#include "base/AccessibleLeaf.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <map>

namespace {

// CPaintedItems is no QObject, so only a dynamic_cast can cross from one base to the other. It
// gives null for a null object or one that does not implement it.
CPaintedItems* ItemsOf(QObject* object)
{
    return dynamic_cast<CPaintedItems*>(object);
}

// One item, known by its index alone. When the widget comes to hold fewer items, an interface past
// the end turns invalid and answers with empty values instead of asking for an item that is gone.
class CPaintedItemAccessible : public CAccessibleLeaf
{
public:
    CPaintedItemAccessible(QWidget* widget, int index) : m_widget(widget), m_index(index) {}

    bool isValid() const override
    {
        CPaintedItems* items = ItemsOf(m_widget);
        return items && m_index < items->ItemCount();
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_widget); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return ItemsOf(m_widget)->ItemText(m_index);
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = ItemsOf(m_widget)->ItemRect(m_index);
        // ItemRect is in the widget's coordinates while accessibility wants the screen's: only the
        // corner is mapped, the size stays.
        return QRect(m_widget->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return isValid() ? ItemsOf(m_widget)->ItemRole() : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool current = ItemsOf(m_widget)->CurrentItem() == m_index;
        s.focusable = m_widget->focusPolicy() != Qt::NoFocus;
        s.selectable = s.focusable;
        s.selected = current && s.focusable;
        // The current item stays selected when the widget loses the keyboard focus, but is focused
        // only while the widget has it.
        s.focused = current && m_widget->hasFocus();
        return s;
    }

private:
    QWidget* m_widget;
    int m_index;
};

class CPaintedItemsAccessible : public QAccessibleWidget
{
public:
    CPaintedItemsAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    ~CPaintedItemsAccessible() override
    {
        // The registered child interfaces belong to this object, and deleting them by id also
        // takes them out of Qt's registry.
        for (const auto& [index, id] : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Items()->ItemCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // An index keeps the same interface for as long as this object lives, so a client meets
        // the same child on each call and indexOfChild can find it by pointer.
        auto found = m_children.find(index);
        if (found == m_children.end()) {
            auto* item = new CPaintedItemAccessible(widget(), index);
            found = m_children.emplace(index, QAccessible::registerAccessibleInterface(item)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [index, id] : m_children)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        // The first item whose rectangle holds the point wins, should two overlap.
        for (int i = 0; i < childCount(); ++i)
            if (Items()->ItemRect(i).contains(at))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // With no current item the index is -1, which child() answers with null.
        return widget()->hasFocus() ? child(Items()->CurrentItem()) : nullptr;
    }

private:
    CPaintedItems* Items() const { return ItemsOf(widget()); }

    mutable std::map<int, QAccessible::Id> m_children;
};

QAccessibleInterface* PaintedItemsFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (CPaintedItems* items = widget ? ItemsOf(widget) : nullptr)
        return new CPaintedItemsAccessible(widget, items->WidgetRole());
    // Null lets Qt go on to its other factories for this object.
    return nullptr;
}

} // namespace

void InstallPaintedItemsAccessibility()
{
    // The static's initializer runs once, so later calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(PaintedItemsFactory);
        return true;
    }();
    (void)installed;
}

void NotifyPaintedItemFocus(QWidget* widget)
{
    CPaintedItems* items = ItemsOf(widget);
    if (!items || !QAccessible::isActive() || items->CurrentItem() < 0)
        return;
    // A change in a widget without the focus is told as a selection, so that it does not claim the
    // focus for the item.
    QAccessibleEvent event(widget, widget->hasFocus() ? QAccessible::Focus : QAccessible::Selection);
    event.setChild(items->CurrentItem());
    QAccessible::updateAccessibility(&event);
}
