# The pop-up month calendar: a widget over the date logic, in a library of its own so that the logic stays free
# of widgets.
quillora_add_library(quillora_calendar
    SOURCES CCalendarWnd.cpp CCalendarWnd.h
    LIBS quillora_dates Qt6::Widgets)
