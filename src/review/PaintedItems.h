#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

// A widget that paints its items itself (the year view's days, the month chart's months) tells screen readers of
// them through this: the widget's accessible interface has one child an item, named by ItemText, at ItemRect.
class CPaintedItems
{
public:
    virtual ~CPaintedItems() = default;
    virtual int ItemCount() const = 0;
    virtual QString ItemText(int index) const = 0;
    virtual QRect ItemRect(int index) const = 0; // in the widget's coordinates
    virtual int CurrentItem() const = 0;         // -1 for none
    virtual QAccessible::Role WidgetRole() const = 0;
    virtual QAccessible::Role ItemRole() const = 0;
};

// Makes the accessible interfaces of widgets that are CPaintedItems; safe to call more than once.
void InstallPaintedItemsAccessibility();
// Tells screen readers that the current item of widget (a CPaintedItems) has changed.
void NotifyPaintedItemFocus(QWidget* widget);
