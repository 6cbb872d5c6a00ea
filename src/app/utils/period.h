#pragma once

#include <QDate>

#include <optional>

// A period's two ends, kept in order: setting one end past the other moves the other to it.
namespace period {

inline void setStart(std::optional<QDate> &from, std::optional<QDate> &to, QDate date)
{
    from = date;
    if (to && *to < date)
        to = date;
}

inline void setEnd(std::optional<QDate> &from, std::optional<QDate> &to, QDate date)
{
    to = date;
    if (from && *from > date)
        from = date;
}

} // namespace period
