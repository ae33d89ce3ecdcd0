// Moves in record order and in the order of the selected tag.
#include "xbase/TableImpl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace xbase {

using namespace xbase::bytes;

// Builds a probe from the key, puts the cursor on the first entry not below it, lands on that
// entry's record and then compares the key's leading bytes to tell Exact from After. When no such
// entry exists the table is left at EOF, with recno 0. A tag must be selected.
Result<SeekResult> Table::Seek(std::string_view key)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::InvalidArgument("table is closed");
    if (t.selected < 0)
        return Status::InvalidArgument(t.dbfPath + ": seek needs a selected tag");
    if (Status s = t.Settle(); !s)
        return s;
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    std::string probe;
    std::size_t compare = 0;
    // A Date tag needs the key converted first, and text that DateKey rejects is an error, not a
    // miss. The other kinds go through the text path below, so a Dtos key may be partial too.
    if (tag.kind == KeyKind::Date) {
        std::optional<std::string> k = DateKey(key);
        if (!k)
            return Status::InvalidArgument(std::string(1, '\'').append(key).append("' is not a date YYYYMMDD"));
        probe = *k;
        compare = 8;
    } else {
        // A short key matches as a prefix: with keyLength 5, "AB" gives compare 2 and the probe
        // "AB" plus three zero bytes. Zero is the lowest byte value, so the probe is not above the
        // keys that begin with "AB". A longer key is cut to keyLength, and an empty one gives
        // compare 0, which makes whatever entry is found Exact.
        compare = std::min(key.size(), static_cast<std::size_t>(tag.keyLength));
        probe.assign(key.substr(0, compare));
        probe.resize(static_cast<std::size_t>(tag.keyLength), '\0');
    }
    bool found = false;
    // Cleared before the tree moves the cursor in place, so that an early error return cannot
    // leave a half-moved cursor marked as valid.
    t.cursorValid = false;
    if (Status s = tag.tree->SeekGE(probe, 0, t.cursor, found); !s)
        return s;
    if (Status s = t.PassBeyondCount(tag, true, found); !s)
        return s;
    if (!found) {
        t.recno = 0;
        return SeekResult::Eof;
    }
    if (Status s = t.LandFromCursor(tag); !s) {
        t.recno = 0;
        t.cursorValid = false;
        return s;
    }
    const std::string_view k = cdx::Tree::CurrentKey(t.cursor);
    return k.substr(0, compare) == std::string_view(probe).substr(0, compare) ? SeekResult::Exact : SeekResult::After;
}

// Shared by Top, Bottom and ToBof. False means the order holds no record to land on; recno is then
// 0, which is EOF.
Result<bool> Table::Impl::GoToEnd(Edge edge)
{
    const bool first = edge == Edge::First;
    if (closed)
        return Status::InvalidArgument("table is closed");
    if (Status s = Settle(); !s)
        return s;
    cursorValid = false;
    if (selected < 0) {
        if (hdr.count == 0) {
            recno = 0;
            return false;
        }
        if (Status s = Land(first ? 1 : hdr.count); !s)
            return s;
        return true;
    }
    TagState& tag = tags[static_cast<std::size_t>(selected)];
    bool found = false;
    if (Status s = first ? tag.tree->First(cursor, found) : tag.tree->Last(cursor, found); !s)
        return s;
    // Walks inward from the chosen end: forward from the first entry, backward from the last.
    if (Status s = PassBeyondCount(tag, first, found); !s)
        return s;
    if (!found) {
        recno = 0;
        return false;
    }
    // The cursor has already moved, so a failed landing gives up the position; otherwise the old
    // recno would stand beside a cursor on another entry.
    if (Status s = LandFromCursor(tag); !s) {
        recno = 0;
        cursorValid = false;
        return s;
    }
    return true;
}

Result<bool> Table::Top()
{
    return m_impl->GoToEnd(Edge::First);
}

Result<bool> Table::Bottom()
{
    return m_impl->GoToEnd(Edge::Last);
}

SkipResult Table::Impl::ToEof()
{
    recno = 0;
    cursorValid = false;
    return SkipResult::Eof;
}

// BOF is a result, not a position: the table ends up on the first record of the order, or at EOF
// when there is none, and the caller still gets Bof.
Result<SkipResult> Table::Impl::ToBof()
{
    Result<bool> top = GoToEnd(Edge::First);
    if (!top)
        return top.status();
    return SkipResult::Bof;
}

// EOF counts as position count + 1. With 10 records, Skip(-1) from EOF lands on 10, Skip(5) from 8
// aims at 13 and ends at EOF, and Skip(-5) from 3 aims at -2, so it lands on 1 and returns Bof.
Result<SkipResult> Table::Impl::SkipInRecordOrder(long n)
{
    // Signed 64-bit, so that count + 1 cannot wrap and a target before record 1 shows up as a
    // number below 1.
    const std::int64_t from = recno == 0 ? static_cast<std::int64_t>(hdr.count) + 1 : recno;
    if (recno == 0 && n >= 0)
        return SkipResult::Eof;
    const std::int64_t to = from + n;
    if (to > static_cast<std::int64_t>(hdr.count)) {
        recno = 0;
        return SkipResult::Eof;
    }
    if (to < 1) {
        if (hdr.count == 0) {
            recno = 0;
            return SkipResult::Bof;
        }
        if (Status s = Land(1); !s)
            return s;
        return SkipResult::Bof;
    }
    if (Status s = Land(static_cast<std::uint32_t>(to)); !s)
        return s;
    return SkipResult::Moved;
}

// Brings the cursor onto an entry from which StepInTag can count. A filled optional means the move
// has ended here; an empty one means that steps, possibly 0, are still to be walked.
Result<std::optional<SkipResult>> Table::Impl::StartTagSkip(TagState& tag, long n, long& steps)
{
    steps = n;
    if (recno == 0) {
        if (n >= 0)
            return std::optional<SkipResult>(SkipResult::Eof);
        bool found = false;
        if (Status s = tag.tree->Last(cursor, found); !s)
            return s;
        if (Status s = PassBeyondCount(tag, false, found); !s)
            return s;
        if (!found) {
            recno = 0;
            return std::optional<SkipResult>(SkipResult::Bof);
        }
        // Reaching the last entry from EOF was itself one step back: Skip(-1) leaves 0 and
        // Skip(-3) leaves -2.
        steps = n + 1;
    } else {
        bool exact = false, found = false;
        if (Status s = PlaceCursor(exact, found); !s)
            return s;
        if (n == 0) {
            if (Status s = Land(recno); !s)
                return s;
            // Without an entry of its own in the tag, the current record leaves the cursor on a
            // neighbour, which must not pass for its position.
            cursorValid = exact;
            return std::optional<SkipResult>(SkipResult::Moved);
        }
        if (!exact) {
            // The current record has no entry in the tag (filtered out, or moved here by Go): the cursor stands
            // on its successor, which is one step forward.
            if (n > 0) {
                if (Status s = PassBeyondCount(tag, true, found); !s)
                    return s;
                if (!found)
                    return std::optional<SkipResult>(ToEof());
                // Standing on the successor uses up one step, so Skip(1) leaves 0 and lands right
                // there.
                steps = n - 1;
            } else {
                bool moved = false;
                // The predecessor is wanted. With no successor, the current record sorts after the
                // whole tag and its predecessor is the last entry; otherwise it is the entry
                // before the successor.
                if (!found) {
                    if (Status s = tag.tree->Last(cursor, found); !s)
                        return s;
                    moved = found;
                } else if (Status s = tag.tree->Prev(cursor, moved); !s) {
                    return s;
                }
                if (Status s = PassBeyondCount(tag, false, moved); !s)
                    return s;
                if (!moved) {
                    Result<SkipResult> bof = ToBof();
                    if (!bof)
                        return bof.status();
                    return std::optional<SkipResult>(*bof);
                }
                steps = n + 1;
            }
        }
    }
    return std::optional<SkipResult>();
}

// Walks the remaining steps and reads a record just once, at the end. With steps 0 it lands on the
// entry under the cursor. Running off the end gives EOF, running off the start goes back to the
// first record.
Result<SkipResult> Table::Impl::StepInTag(TagState& tag, long steps)
{
    while (steps != 0) {
        bool moved = false;
        if (Status s = steps > 0 ? tag.tree->Next(cursor, moved) : tag.tree->Prev(cursor, moved); !s)
            return s;
        if (!moved) {
            if (steps > 0)
                return ToEof();
            return ToBof();
        }
        if (Beyond())
            continue; // not a record of this table as its count says
        // Moves towards 0 from either side. Entries past the count were skipped above without
        // using up a step.
        steps += steps > 0 ? -1 : 1;
    }
    if (Status s = LandFromCursor(tag); !s) {
        recno = 0;
        cursorValid = false;
        return s;
    }
    return SkipResult::Moved;
}

Result<SkipResult> Table::Skip(long n)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::InvalidArgument("table is closed");
    // Settle runs before the position is touched, so pending changes are dealt with while their
    // record is still the current one, and an error stops the move.
    if (Status s = t.Settle(); !s)
        return s;
    if (t.selected < 0)
        return t.SkipInRecordOrder(n);
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    long steps = 0;
    Result<std::optional<SkipResult>> started = t.StartTagSkip(tag, n, steps);
    if (!started)
        return started.status();
    if (*started)
        return **started;
    return t.StepInTag(tag, steps);
}

// Goes by record number whatever tag is selected, so the record may have no entry in that tag. The
// cursor is only marked invalid; a later Skip places it again through PlaceCursor. A number
// outside 1 to count is refused without moving.
Status Table::Go(std::uint32_t recno)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::InvalidArgument("table is closed");
    if (Status s = t.Settle(); !s)
        return s;
    if (recno < 1 || recno > t.hdr.count)
        return Status::InvalidArgument(t.dbfPath + ": no record " + std::to_string(recno));
    t.cursorValid = false;
    return t.Land(recno);
}

std::uint32_t Table::RecNo() const
{
    return m_impl->recno;
}

bool Table::Eof() const
{
    // Also true after a move in an empty order and after a landing that failed in tag order.
    return m_impl->recno == 0;
}

std::uint32_t Table::RecordCount() const
{
    return m_impl->hdr.count;
}

// Gives 0.0 for the first place in the current order and 1.0 for the last. In record order, record
// 3 of 5 is 2 / 4 = 0.5; a single record gives 0.0, which also avoids dividing by zero.
Result<double> Table::RelativePosition()
{
    Impl& t = *m_impl;
    if (t.closed || t.recno == 0 || t.appending)
        return Status::NoRecord(t.dbfPath + ": no current record");
    if (Status s = t.Settle(); !s)
        return s;
    if (t.selected < 0)
        return t.hdr.count <= 1 ? 0.0 : static_cast<double>(t.recno - 1) / (t.hdr.count - 1);
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    bool exact = false, found = false;
    if (Status s = t.PlaceCursor(exact, found); !s)
        return s;
    // No entry at or after the current record's key: it sorts past the end of the tag.
    if (!found)
        return 1.0;
    // The neighbours are tried on a copy, so t.cursor stays where PlaceCursor put it.
    cdx::Tree::Cursor probe = t.cursor;
    bool moved = false;
    if (Status s = tag.tree->Prev(probe, moved); !s)
        return s;
    if (!moved)
        return 0.0;
    probe = t.cursor;
    if (Status s = tag.tree->Next(probe, moved); !s)
        return s;
    // When exact is false the cursor is on the successor, and that being the last entry does not
    // put the current record at the end.
    if (!moved && exact)
        return 1.0;
    return cdx::Tree::Position(t.cursor);
}

Result<bool> Table::SetRelativePosition(double fraction)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::InvalidArgument("table is closed");
    if (Status s = t.Settle(); !s)
        return s;
    // NaN is replaced first because clamp would let it through. Values outside the range go to the
    // nearer end.
    const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    if (t.selected < 0) {
        if (t.hdr.count == 0) {
            t.recno = 0;
            return false;
        }
        // Reverses the record-order formula of RelativePosition: with 5 records, 0.5 gives 1 + 2 =
        // record 3, and 1.0 gives record 5.
        const auto n = static_cast<std::uint32_t>(1 + std::lround(f * (t.hdr.count - 1)));
        if (Status s = t.Land(n); !s)
            return s;
        return true;
    }
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    bool found = false;
    t.cursorValid = false;
    if (Status s = tag.tree->GoPosition(f, t.cursor, found); !s)
        return s;
    if (Status s = t.PassBeyondCount(tag, true, found); !s)
        return s;
    // The forward pass may run out when the entries from here to the end all lie past the count.
    // The search then restarts at the last entry and goes backward, so false is returned only if
    // no entry within the count is found.
    if (!found && t.beyondCount)
        if (Status s = tag.tree->Last(t.cursor, found); !s)
            return s;
    if (Status s = t.PassBeyondCount(tag, false, found); !s)
        return s;
    if (!found) {
        t.recno = 0;
        return false;
    }
    if (Status s = t.LandFromCursor(tag); !s) {
        t.recno = 0;
        t.cursorValid = false;
        return s;
    }
    return true;
}

} // namespace xbase
