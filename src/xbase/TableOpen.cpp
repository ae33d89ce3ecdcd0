// Opening and structure: creating and opening tables, loading the header and the index tags, fields and tags.
#include "xbase/Table.h"

#include "xbase/FileNames.h"
#include "xbase/TableImpl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace xbase {

using namespace xbase::bytes;

// Changes only the ASCII letters a to z, whatever the locale, and leaves other bytes as they are.
// Tag names, expressions and filters pass through it first, so the plain == comparisons further
// down work without regard to case.
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The two ends differ: blanks and tabs go from both, NUL bytes only from the right, so a padded
// "NAME\0\0" comes out as "NAME". Text of nothing but blanks gives an empty string, since e stops
// at b.
std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Blanks inside the text go as well as those around it, so that expressions can be compared
// whatever their spacing.
std::string WithoutSpaces(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

// The rule for field names and tag names alike: 1 to 10 characters, a letter first, then ASCII
// letters, digits or underscores.
bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > 10)
        return false;
    const char first = name[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// FOR expressions the engine evaluates: none, or "not deleted".
bool ParseFilter(std::string_view text, bool& notDeleted)
{
    // With case and blanks gone, ".not. deleted()" becomes ".NOT.DELETED()", and one comparison
    // per form is enough.
    const std::string f = Upper(WithoutSpaces(text));
    if (f.empty()) {
        notDeleted = false;
        return true;
    }
    // "NOT DELETED()" has lost its blank by now, hence the joined spelling of the third form.
    if (f == ".NOT.DELETED()" || f == "!DELETED()" || f == "NOTDELETED()") {
        notDeleted = true;
        return true;
    }
    // notDeleted keeps its earlier value here, so a caller must look at the result before relying
    // on it.
    return false;
}

// --- opening ---------------------------------------------------------------------------------------------------

Status Table::Impl::LoadHeader()
{
    if (Status s = dbf::ReadHeader(dbf, hdr); !s)
        return s;
    // One empty slot per field, so that a field's index also finds its pending memo. Loading the
    // header again drops any content still pending.
    memos.assign(hdr.fields.size(), std::nullopt);
    return Status::Ok();
}

// The tag directory is itself a tree: its keys are tag names and its record numbers are the
// offsets of the tag headers. The walk decodes each header, works out whether the engine can
// compute the tag's keys, and gives the tag a tree of its own. A table without an index ends up
// with no tags and Ok; a failure midway leaves the tags read so far in place.
Status Table::Impl::LoadTags()
{
    tags.clear();
    if (!cdx)
        return Status::Ok();
    const std::string& path = cdx->path();
    unsigned char head[cdx::kHeaderSize];
    // Checked before the fixed-size read below, so that a file cut short is reported as a damaged
    // index.
    if (cdx->file().size() < cdx::kHeaderSize)
        return Status::Corrupt(path + ": truncated index header");
    if (Status s = cdx->ReadHead(kIndexHeadBytes); !s)
        return s;
    if (Status s = cdx->Read(0, head, cdx::kHeaderSize); !s)
        return s;
    cdx::TagHeader dir;
    if (Status s = cdx::DecodeTagHeader(head, dir, path + ": tag directory"); !s)
        return s;
    // The root offset comes from the file, so it must be shown to lie inside the file before the
    // tree follows it. Tag header offsets and tag roots get the same check below.
    if (Status s = cdx->CheckRange(dir.root, cdx::kPageSize, "tag directory root"); !s)
        return s;
    cdx::Tree directory(cdx.get(), 0, dir.root, dir.keyLength, ' ', 8);
    cdx::Tree::Cursor c;
    bool more = false;
    if (Status s = directory.First(c, more); !s)
        return s;
    while (more) {
        TagState tag;
        tag.name = Upper(Trim(cdx::Tree::CurrentKey(c)));
        tag.headerOffset = cdx::Tree::CurrentRec(c);
        if (Status s = cdx->CheckRange(tag.headerOffset, cdx::kHeaderSize, "tag header"); !s)
            return s;
        // Also bounds the walk: a damaged directory that keeps yielding entries stops at the
        // 513th.
        if (tags.size() >= 512)
            return Status::Corrupt(path + ": too many tags");
        unsigned char th[cdx::kHeaderSize];
        if (Status s = cdx->Read(tag.headerOffset, th, cdx::kHeaderSize); !s)
            return s;
        cdx::TagHeader h;
        if (Status s = cdx::DecodeTagHeader(th, h, path + ": tag " + tag.name); !s)
            return s;
        if (Status s = cdx->CheckRange(h.root, cdx::kPageSize, "tag root"); !s)
            return s;
        tag.expression = Upper(Trim(h.expression));
        tag.filter = Upper(Trim(h.filter));
        tag.keyLength = h.keyLength;

        // The expressions the engine evaluates: a field name, or DTOS() of a date field.
        std::string expr = WithoutSpaces(tag.expression);
        bool dtos = false;
        // "DTOS(BIRTH)" is 11 long, and substr(5, 11 - 6) leaves "BIRTH". A length above 6 makes
        // sure that something stands between the parentheses.
        if (expr.size() > 6 && expr.compare(0, 5, "DTOS(") == 0 && expr.back() == ')') {
            expr = expr.substr(5, expr.size() - 6);
            dtos = true;
        }
        // "CUST->NAME" becomes "NAME"; the alias itself is not compared with anything. This runs
        // after DTOS() is peeled off, so an alias inside the parentheses goes too.
        const std::size_t arrow = expr.rfind("->"); // an alias prefix
        if (arrow != std::string::npos)
            expr = expr.substr(arrow + 2);
        // An expression that is not just a field name, such as "A+B", matches nothing and leaves
        // tag.field at -1, which keeps the tag unusable.
        for (std::size_t i = 0; i < hdr.fields.size(); ++i)
            if (hdr.fields[i].name == expr)
                tag.field = static_cast<int>(i);
        bool filterOk = ParseFilter(tag.filter, tag.notDeleted);
        // Descending tags, unique tags and tags with other filters stay unusable but are still
        // loaded: Tags() lists them, SelectTag refuses them, and a read-write open fails because
        // of them.
        if (tag.field >= 0 && filterOk && !h.descending && !(h.options & cdx::kOptUnique)) {
            const dbf::Field& f = hdr.fields[static_cast<std::size_t>(tag.field)];
            // The key length in the file must agree with the field: 8 for both date forms, the
            // field's width for characters. With any other length the tag stays unusable. A plain
            // date key and a DTOS() key are both 8 long and differ in kind and in the trail byte,
            // NUL for the first and a blank for the second.
            if (dtos && f.type == 'D' && h.keyLength == 8) {
                tag.kind = KeyKind::Dtos;
                tag.usable = true;
            } else if (!dtos && f.type == 'D' && h.keyLength == 8) {
                tag.kind = KeyKind::Date;
                tag.trail = '\0';
                tag.usable = true;
            } else if (!dtos && f.type == 'C' && h.keyLength == f.width) {
                tag.kind = KeyKind::Character;
                tag.usable = true;
            }
        }
        if (tag.kind == KeyKind::Date)
            tag.trail = '\0';
        // The tree is handed the raw pointer of the page file that cdx owns, so tags must not be
        // used once cdx is reset or replaced; LoadTags has to run again first.
        tag.tree =
            std::make_unique<cdx::Tree>(cdx.get(), tag.headerOffset, h.root, h.keyLength, tag.trail, kLeafPagesPerTag);
        // The position in this vector is the number a Tag carries, so tags are numbered in
        // directory order.
        tags.push_back(std::move(tag));
        if (Status s = directory.Next(c, more); !s)
            return s;
    }
    return Status::Ok();
}

// Opens what the header asks for and nothing else: the memo file when there are memo fields, the
// index when the structural flag is set. One that is asked for but not there fails the open, with
// one exception, an index about to be built afresh. rebuildIndex comes in as the caller's wish and
// may also be changed by the check of trailing records.
Status Table::Impl::OpenCompanions(bool& rebuildIndex, const TableFiles* found)
{
    auto find = [&](const char* extension, const std::string TableFiles::*given) {
        // With found given, an empty path in it means the file is absent and no second search is
        // made. Reload passes nullptr, and then the search beside base runs again.
        if (found)
            return found->*given;
        const std::optional<std::string> p = FindWithExtension(base, extension);
        return p ? ResolvedPath(*p) : std::string();
    };
    if (hdr.hasMemo()) {
        fptPath = find(".fpt", &TableFiles::fpt);
        if (fptPath.empty())
            return Status::NotFound(base + ": memo file (.fpt) not found");
        Result<fpt::MemoFile> m = fpt::MemoFile::Open(fptPath, readOnly ? Access::ReadOnly : Access::ReadWrite);
        if (!m)
            return m.status();
        fpt = std::move(*m);
    }
    if (hdr.flags & dbf::kFlagStructuralCdx) {
        // Runs before the index is opened, because its outcome decides whether the index is
        // rebuilt below.
        if (Status s = CheckTrailingRecords(rebuildIndex); !s)
            return s;
        // Comes before the old index is opened or even required, so a damaged or absent one does
        // not stop its own replacement.
        if (!freshTags.empty() && !readOnly)
            return ReplaceIndex(find(".cdx", &TableFiles::cdx));
        cdxPath = find(".cdx", &TableFiles::cdx);
        if (cdxPath.empty())
            return Status::NotFound(base + ": structural index (.cdx) not found");
        Result<File> f = File::Open(cdxPath, readOnly ? Access::ReadOnly : Access::ReadWrite);
        if (!f)
            return f.status();
        cdx = std::make_unique<cdx::PageFile>(std::move(*f));
        if (Status s = LoadTags(); !s)
            return s;
        // Writes have to keep every tag in step with the records, so one tag whose keys cannot be
        // computed refuses the whole read-write open. A read-only open carries on and merely
        // cannot select that tag.
        for (const TagState& t : tags)
            if (!t.usable && !readOnly)
                return Status::Unsupported(cdxPath + ": tag " + t.name + " (" + t.expression +
                                           ") cannot be kept up to date by this engine");
        // Only after LoadTags, since the new index is built from the tag definitions just read.
        // The empty name means that the old file is not kept.
        if (rebuildIndex)
            return WriteIndexInPlace({});
    }
    return Status::Ok();
}

// After a rewrite: the header, the companions and the tags again, from the files now in place.
Status Table::Impl::Reload()
{
    const int keepSelected = selected;
    // The name is saved before the tags are cleared, because a tag's position may differ in the
    // index read next.
    const std::string keepName = selected >= 0 ? tags[static_cast<std::size_t>(selected)].name : std::string();
    fpt.reset();
    cdx.reset();
    tags.clear();
    // The DBF handle stays open through a reload, unlike the two companions, so its size has to be
    // taken again before the header is read.
    if (Status s = dbf.RefreshSize(); !s)
        return s;
    if (Status s = LoadHeader(); !s)
        return s;
    bool rebuild = false;
    if (Status s = OpenCompanions(rebuild, nullptr); !s)
        return s;
    // Selection is restored by name; when no tag has that name any more, the table falls back to
    // record order.
    selected = -1;
    if (keepSelected >= 0)
        for (std::size_t i = 0; i < tags.size(); ++i)
            if (tags[i].name == keepName)
                selected = static_cast<int>(i);
    // Record numbers and cursor positions from before the rewrite no longer hold, so the table is
    // left without a current record and the caller has to move to one.
    recno = 0;
    cursorValid = false;
    changed = appending = false;
    return Status::Ok();
}

// --- Table: creation and opening --------------------------------------------------------------------------------

Table::Table(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// A destructor cannot report a failed last write; a caller who needs to know calls Close first,
// after which this does nothing.
Table::~Table()
{
    (void)Close();
}

namespace {

// Paths built from text alone; whether such files exist is for the callers to find out.
struct Names
{
    std::string base, dbf, fpt, cdx;
};

// The companions follow the case of a lower-case extension: "items.dbf" gives .dbf, .fpt and .cdx.
// "items.Dbf" keeps .Dbf but gets .FPT and .CDX, and plain "items" gets all three in capitals. Any
// other extension counts as part of the name, so "items.txt" becomes "items.txt.DBF".
Names NamesFor(const std::string& path)
{
    Names n;
    const std::string_view ext = ExtensionOf(path);
    std::string dbfExt = ".DBF", fptExt = ".FPT", cdxExt = ".CDX";
    if (EqualsIgnoreCase(ext, ".dbf")) {
        n.base = std::string(StripExtension(path));
        if (ext == ".dbf") {
            dbfExt = ".dbf";
            fptExt = ".fpt";
            cdxExt = ".cdx";
        } else {
            dbfExt = std::string(ext);
        }
    } else {
        n.base = path;
    }
    n.dbf = n.base + dbfExt;
    n.fpt = n.base + fptExt;
    n.cdx = n.base + cdxExt;
    return n;
}

// The DBF header of a new table with these fields (no records yet), or why the fields are not sound.
Result<dbf::Header> HeaderForFields(const std::vector<FieldSpec>& fields)
{
    if (fields.empty() || fields.size() > 255)
        return Status::InvalidArgument("a table needs 1 to 255 fields");
    dbf::Header h;
    // Starts at 1 for the deleted flag, the byte that stands before the fields in each record.
    int recLen = 1;
    for (const FieldSpec& f : fields) {
        if (!ValidName(f.name))
            return Status::InvalidArgument("invalid field name '" + f.name + "'");
        dbf::Field d;
        d.name = Upper(f.name);
        // Compared after Upper, so "Name" and "NAME" clash.
        for (const dbf::Field& other : h.fields)
            if (other.name == d.name)
                return Status::InvalidArgument("duplicate field name " + d.name);
        d.type = static_cast<char>(f.type);
        d.width = f.width;
        switch (f.type) {
        case FieldType::Character:
            if (f.width < 1 || f.width > 254)
                return Status::InvalidArgument("field " + d.name + ": width must be 1..254");
            break;
        case FieldType::Date:
            // Width 0 lets the caller leave the size to the type; the fixed width is filled in
            // below. Memo fields work the same way with 10.
            if (f.width != 0 && f.width != 8)
                return Status::InvalidArgument("field " + d.name + ": a date field is 8 wide");
            d.width = 8;
            break;
        case FieldType::Memo:
            if (f.width != 0 && f.width != 10)
                return Status::InvalidArgument("field " + d.name + ": a memo field is 10 wide");
            d.width = 10;
            break;
        default:
            return Status::InvalidArgument("field " + d.name + ": only C, D and M fields are created");
        }
        if (f.decimals != 0)
            return Status::InvalidArgument("field " + d.name + ": decimals must be 0");
        recLen += d.width;
        h.fields.push_back(d);
    }
    if (recLen > 65535)
        return Status::InvalidArgument("record too long");
    return h;
}

// The tags of a new table over the fields of h, or why a tag is not sound.
Result<std::vector<TagState>> TagsForSpecs(const std::vector<TagSpec>& tags, const dbf::Header& h)
{
    std::vector<TagState> tagStates;
    for (const TagSpec& t : tags) {
        if (!ValidName(t.name))
            return Status::InvalidArgument("invalid tag name '" + t.name + "'");
        TagState s;
        s.name = Upper(t.name);
        for (const TagState& other : tagStates)
            if (other.name == s.name)
                return Status::InvalidArgument("duplicate tag name " + s.name);
        s.expression = Upper(Trim(t.expression));
        s.filter = Upper(Trim(t.filter));
        if (!ParseFilter(s.filter, s.notDeleted))
            return Status::InvalidArgument("tag " + s.name + ": unsupported FOR expression " + s.filter);
        // Stricter than LoadTags: only a bare field name is accepted here, so DTOS() or an alias
        // prefix in a new tag is refused, although an existing index may hold them.
        for (std::size_t i = 0; i < h.fields.size(); ++i)
            if (h.fields[i].name == s.expression)
                s.field = static_cast<int>(i);
        if (s.field < 0)
            return Status::InvalidArgument("tag " + s.name + ": expression must name a field");
        const dbf::Field& f = h.fields[static_cast<std::size_t>(s.field)];
        // The kind, length and trail byte set here must match what LoadTags derives for the same
        // field; otherwise the new index would be read back differently from how it was built.
        if (f.type == 'D') {
            s.kind = KeyKind::Date;
            s.keyLength = 8;
            s.trail = '\0';
        } else if (f.type == 'C') {
            s.kind = KeyKind::Character;
            s.keyLength = f.width;
            // A character field may be up to 254 wide, so the widest ones can be created but not
            // indexed.
            if (f.width > cdx::kMaxKeyLength)
                return Status::InvalidArgument("tag " + s.name + ": key longer than 240");
        } else {
            return Status::InvalidArgument("tag " + s.name + ": only C and D fields are indexed");
        }
        // These states are definitions only, with no header offset and no tree. They feed
        // BuildIndex, and LoadTags then replaces them with states read from the finished index.
        s.usable = true;
        tagStates.push_back(std::move(s));
    }
    if (tagStates.size() > 30)
        return Status::InvalidArgument("at most 30 tags");
    return tagStates;
}

// Overwrite protection, and what a replacement removes: the files of the names that exist, once no other
// handle has the table open.
Status ClearTheWay(const Names& names, Overwrite overwrite)
{
    std::vector<std::string> existing;
    for (const std::string& p : {names.dbf, names.fpt, names.cdx})
        if (std::optional<std::string> found = FindExistingFile(p))
            existing.push_back(*found);
    if (!existing.empty()) {
        // One existing file of the three is enough to refuse, even a memo or index file without
        // its DBF.
        if (overwrite == Overwrite::Refuse)
            return Status::AlreadyExists(existing.front() + ": exists");
        // The lock is tried once, without the waiting that Open does, so a table in use elsewhere
        // refuses the replacement at once and before anything is removed.
        if (std::optional<std::string> old = FindExistingFile(names.dbf)) {
            Result<File> f = File::Open(*old, Access::ReadWrite);
            if (f)
                if (Status s = f->Lock(LockKind::Exclusive); !s)
                    return s;
        }
        // The DBF was listed first and so goes first: if a later removal fails, what is left are
        // companions without a table.
        for (const std::string& p : existing)
            if (Status s = RemoveFile(p); !s)
                return s;
    }

    return Status::Ok();
}

// Writes the files of a new table: the memo file and the index first, the DBF's header last, so that a table is
// there only once it is whole; a failure removes what this call created.
Result<std::unique_ptr<Table::Impl>> WriteNewTable(const Names& names, dbf::Header h, std::vector<TagState> tagStates)
{
    const bool hasMemo = h.hasMemo();
    // Noted now because tagStates is moved from further down, while the cleanup in fail still
    // needs the answer.
    const bool hasTags = !tagStates.empty();
    auto impl = std::make_unique<Table::Impl>();
    impl->base = names.base;
    impl->dbfPath = names.dbf;
    impl->readOnly = false;
    Result<File> dbfFile = File::Create(names.dbf);
    if (!dbfFile)
        return dbfFile.status();
    impl->dbf = std::move(*dbfFile);
    bool createdFpt = false, createdCdx = false;
    // Closes the handles before removing the files, since some systems refuse to remove an open
    // file. A DBF that could not be created returns earlier, so this never removes one that this
    // call did not make.
    auto fail = [&](Status s) -> Result<std::unique_ptr<Table::Impl>> {
        impl->dbf.Close();
        impl->fpt.reset();
        impl->cdx.reset();
        (void)RemoveFile(names.dbf);
        // Only the files this call created: the others did not exist.
        if (hasMemo && createdFpt)
            (void)RemoveFile(names.fpt);
        if (hasTags && createdCdx)
            (void)RemoveFile(names.cdx);
        return s;
    };
    if (Status s = impl->dbf.Lock(LockKind::Exclusive); !s)
        return fail(s);

    if (hasMemo) {
        Result<File> f = File::Create(names.fpt);
        if (!f)
            return fail(f.status());
        createdFpt = true;
        Result<fpt::MemoFile> m = fpt::MemoFile::Create(std::move(*f));
        if (!m)
            return fail(m.status());
        impl->fpt = std::move(*m);
        impl->fptPath = names.fpt;
    }
    h.version = hasMemo ? dbf::kVersionFoxPro : dbf::kVersionNoMemo;
    // This flag makes later opens look for the .cdx, and fail without it, so it is set only when
    // tags exist.
    h.flags = tagStates.empty() ? 0 : dbf::kFlagStructuralCdx;
    h.codePage = dbf::kCodePageWindows1252;
    dbf::Today(h.year, h.month, h.day);
    const std::string header = dbf::EncodeHeader(h);
    impl->hdr = h;
    impl->memos.assign(h.fields.size(), std::nullopt);
    if (!tagStates.empty()) {
        Result<File> f = File::Create(names.cdx);
        if (!f)
            return fail(f.status());
        createdCdx = true;
        cdx::PageFile pf(std::move(*f));
        // BuildIndex takes the definitions from impl->tags, so they have to be in place before the
        // call. The count of 0 makes it an index without keys, and the DBF, still empty on disk,
        // has no records to give.
        impl->tags = std::move(tagStates);
        if (Status s = impl->BuildIndex(pf, 0, impl->dbf, h); !s)
            return fail(s);
        // The open file moves into a page file that lives as long as the table. Reading the tags
        // back then gives them their offsets and trees.
        impl->cdx = std::make_unique<cdx::PageFile>(std::move(pf.file()));
        impl->cdxPath = names.cdx;
        if (Status s = impl->LoadTags(); !s)
            return fail(s);
    }
    // The DBF's header last: a table is there once it is.
    std::string bytes = header;
    // With no records yet, the end-of-file mark directly follows the header.
    bytes += static_cast<char>(dbf::kEndOfFile);
    if (Status s = impl->dbf.Write(0, bytes.data(), bytes.size()); !s)
        return fail(s);
    // A new table starts in the order of its first tag in the directory, which need not be the
    // first one given. An opened table starts in record order instead.
    if (!impl->tags.empty())
        impl->selected = 0;
    return impl;
}

} // namespace

Result<std::unique_ptr<Table>> Table::Create(const std::string& path, const std::vector<FieldSpec>& fields,
                                             const std::vector<TagSpec>& tags, Overwrite overwrite)
{
    // Fields and tags are checked in full before ClearTheWay, so a mistake in them never costs the
    // files that are to be replaced.
    Result<dbf::Header> h = HeaderForFields(fields);
    if (!h)
        return h.status();
    Result<std::vector<TagState>> tagStates = TagsForSpecs(tags, *h);
    if (!tagStates)
        return tagStates.status();
    const Names names = NamesFor(path);
    if (Status s = ClearTheWay(names, overwrite); !s)
        return s;
    Result<std::unique_ptr<Impl>> impl = WriteNewTable(names, std::move(*h), std::move(*tagStates));
    if (!impl)
        return impl.status();
    return std::unique_ptr<Table>(new Table(std::move(*impl)));
}

// The index of a table whose old one is damaged or missing: built from the records beside the old one, which is
// kept under another name (or goes), then put in its place.
Status Table::Impl::ReplaceIndex(const std::string& oldIndex)
{
    Result<std::vector<TagState>> fresh = TagsForSpecs(freshTags, hdr);
    // Emptied so that a later Reload opens the index built here instead of building it once more.
    freshTags.clear();
    if (!fresh)
        return fresh.status();
    tags = std::move(*fresh);
    // Without an old index the name comes from the DBF's own path, so "items.dbf" gets
    // "items.cdx". There is then nothing to keep either, and the empty name passed below skips
    // that rename.
    cdxPath = oldIndex.empty() ? NamesFor(dbfPath).cdx : oldIndex;
    return WriteIndexInPlace(oldIndex.empty() ? std::string() : oldIndexKeptAs);
}

// The new index is written whole under the temporary name while the old one stays untouched, so a
// failure while building leaves the table as it was. The tags must already hold the definitions to
// build from.
Status Table::Impl::WriteIndexInPlace(const std::string& keptAs)
{
    const std::string temp = cdxPath + kNewSuffix;
    // A stale file from an interrupted run would stand in the way of the new one.
    if (Status s = RemoveFile(temp); !s)
        return s;
    Result<File> nf = File::Create(temp);
    if (!nf)
        return nf.status();
    cdx::PageFile out(std::move(*nf));
    if (Status s = BuildIndex(out, hdr.count, dbf, hdr); !s) {
        (void)RemoveFile(temp);
        return s;
    }
    // The content must reach the disk before the rename; otherwise a power loss could leave the
    // index's name on an incomplete file.
    if (Status s = out.file().Sync(); !s)
        return s;
    // Between this rename and the next there is no file at cdxPath. Without a name to keep the old
    // one under, the next rename replaces it in one step.
    if (!keptAs.empty())
        if (Status s = RenameFile(cdxPath, keptAs); !s)
            return s;
    if (Status s = RenameFile(temp, cdxPath); !s)
        return s;
    (void)SyncFolderOf(cdxPath);
    // The open handle stays with the file through its rename, so it is taken over instead of
    // opening the file again. The trees in tags still belong to the former page file until
    // LoadTags rebuilds them.
    cdx = std::make_unique<cdx::PageFile>(std::move(out.file()));
    if (Status s = LoadTags(); !s)
        return s;
    repairs.indexRebuilt = true;
    return Status::Ok();
}

namespace {

// Takes the lock, waiting up to waitMs for another handle's conflicting one to go.
Status LockWaiting(File& file, LockKind kind, int waitMs)
{
    // A negative wait counts as 0, which still makes one attempt. The steady clock keeps changes
    // of the system time out of the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        Status s = file.Lock(kind);
        // Only a conflicting lock is worth another try; other errors return at once. The deadline
        // is checked after the attempt, so with 50 ms the tries fall at about 0, 20, 40 and 60 ms,
        // and the last one's result is returned.
        if (s.ok() || s.code() != StatusCode::Locked || std::chrono::steady_clock::now() >= until)
            return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

TableFiles FindTableFiles(const std::string& path)
{
    return FindTableFiles(path, FolderListing(path));
}

// Works from one listing of the folder, so a caller opening several tables there can read the
// folder once and pass the listing in each time. A companion that is not found has an empty path,
// and whether that matters is decided at open, once the header is known.
TableFiles FindTableFiles(const std::string& path, const FolderListing& listing)
{
    const Names names = NamesFor(path);
    TableFiles files;
    files.base = names.base;
    auto find = [&](std::string_view extension) {
        const std::optional<std::string> found = listing.FindWithExtension(names.base, extension);
        if (!found)
            return std::string();
        std::string resolved = listing.MayBeLink(*found) ? ResolvedPath(*found) : *found;
        files.throughLinks = files.throughLinks || resolved != *found;
        // A rewrite makes its new file beside the file it replaces.
        std::string temp = resolved + kNewSuffix;
        // The listing can answer only for files directly in its folder. With the folder "data/",
        // "data/items.dbf" has no further slash and "items.dbf.new~" is looked up in the listing.
        // A link that leads to "data/sub/items.dbf" or elsewhere needs a query to the file system.
        const bool inFolder = resolved.size() > listing.Folder().size() &&
                              resolved.compare(0, listing.Folder().size(), listing.Folder()) == 0 &&
                              resolved.find('/', listing.Folder().size()) == std::string::npos;
        if (inFolder ? listing.Contains(std::string_view(temp).substr(listing.Folder().size())) : FileExists(temp))
            files.leftovers.push_back(std::move(temp));
        return resolved;
    };
    files.dbf = find(std::string_view(names.dbf).substr(names.base.size()));
    files.fpt = find(".fpt");
    files.cdx = find(".cdx");
    return files;
}

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, Access access, OpenOptions options)
{
    return Open(FindTableFiles(path), access, options);
}

Result<std::unique_ptr<Table>> Table::Open(const TableFiles& files, Access access, OpenOptions options)
{
    auto impl = std::make_unique<Impl>();
    impl->base = files.base;
    impl->readOnly = access == Access::ReadOnly;
    if (options.rebuildIndex && impl->readOnly)
        return Status::InvalidArgument("rebuilding the index needs a read-write open");
    if (files.dbf.empty())
        return Status::NotFound(files.base + ": table (.dbf) not found");
    impl->dbfPath = files.dbf;
    // The lock first: a rewrite left half-renamed by a crash is completed only by the one who holds the table,
    // and then the table is opened again (its files were replaced).
    for (int attempt = 0;; ++attempt) {
        Result<File> f = File::Open(files.dbf, impl->readOnly ? Access::ReadOnly : Access::ReadWrite);
        if (!f)
            return f.status();
        impl->dbf = std::move(*f);
        if (Status s = LockWaiting(impl->dbf, impl->readOnly ? LockKind::Shared : LockKind::Exclusive,
                                   options.lockWaitMilliseconds);
            !s)
            return s;
        if (!FileExists(files.dbf + kSwapSuffix))
            break;
        // One completed rewrite should have removed the list. If it is still there on the second
        // pass, the loop ends with an error instead of trying for ever.
        if (attempt > 0)
            return Status::Corrupt(files.dbf + kSwapSuffix + ": an interrupted rewrite cannot be completed");
        // Our own lock has to go first: even the shared one of a read-only open would conflict
        // with the exclusive lock taken next. For the same reason a read-only open needs write
        // access to the file here.
        impl->dbf.Close();
        Result<File> w = File::Open(files.dbf, Access::ReadWrite); // completing it needs the table to itself
        if (!w)
            return w.status();
        if (Status s = LockWaiting(*w, LockKind::Exclusive, options.lockWaitMilliseconds); !s)
            return s;
        if (Status s = RollForward(files.dbf, files.base); !s)
            return s;
    }
    // Only after the swap list is dealt with: until then a .new~ file may be a finished rebuild
    // waiting for its rename. The exclusive lock is held by now, so no other holder of the table
    // is still writing one.
    if (!impl->readOnly)
        for (const std::string& p : files.leftovers)
            (void)RemoveFile(p);
    if (Status s = impl->LoadHeader(); !s)
        return s;
    bool rebuild = options.rebuildIndex;
    if (!options.freshIndex.empty()) {
        if (impl->readOnly)
            return Status::InvalidArgument("a fresh index needs a read-write open");
        impl->freshTags = options.freshIndex;
        impl->oldIndexKeptAs = options.oldIndexKeptAs;
    }
    if (Status s = impl->OpenCompanions(rebuild, &files); !s)
        return s;
    return std::unique_ptr<Table>(new Table(std::move(impl)));
}

// Pending changes are settled first, while the files are still open. A failure there does not stop
// the closing; the first error is returned once everything is shut. A second call does nothing and
// returns Ok.
Status Table::Close()
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::Ok();
    Status result = t.Settle();
    if (t.modified && !t.readOnly) {
        dbf::Today(t.hdr.year, t.hdr.month, t.hdr.day);
        unsigned char b[7];
        dbf::EncodeDateAndCount(t.hdr, b);
        // Bytes 1 to 3 of a DBF header hold the year, month and day of the last update. The
        // encoder fills 7 bytes, the date and then the 4-byte count, and only the first 3 are
        // written.
        Status s = t.dbf.Write(1, b, 3); // the date only: the count is already there
        if (result)
            result = s;
    }
    // The tags go before the page file, because their trees were built on its pointer.
    t.tags.clear();
    t.cdx.reset();
    t.fpt.reset();
    t.dbf.Close();
    t.closed = true;
    t.recno = 0;
    return result;
}

// --- structure --------------------------------------------------------------------------------------------------

const OpenRepairs& Table::Repairs() const
{
    return m_impl->repairs;
}

const std::string& Table::DbfPath() const
{
    return m_impl->dbfPath;
}

// The result is only a position in this table's field list, so it means nothing for a table with
// another structure.
std::optional<Field> Table::FieldByName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_impl->hdr.fields.size(); ++i)
        if (EqualsIgnoreCase(m_impl->hdr.fields[i].name, name))
            return Field(static_cast<int>(i));
    return std::nullopt;
}

std::optional<Tag> Table::TagByName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_impl->tags.size(); ++i)
        if (EqualsIgnoreCase(m_impl->tags[i].name, name))
            return Tag(static_cast<int>(i));
    return std::nullopt;
}

int Table::FieldCount() const
{
    return static_cast<int>(m_impl->hdr.fields.size());
}

std::optional<Field> Table::FieldAt(int index) const
{
    if (index < 0 || index >= FieldCount())
        return std::nullopt;
    return Field(index);
}

FieldInfo Table::FieldInfoOf(Field field) const
{
    // at() throws std::out_of_range for a field index that this table does not have.
    const dbf::Field& f = m_impl->hdr.fields.at(static_cast<std::size_t>(field.m_index));
    return {f.name, static_cast<FieldType>(f.type), f.width, f.decimals};
}

std::vector<TagInfo> Table::Tags() const
{
    std::vector<TagInfo> out;
    for (const TagState& t : m_impl->tags)
        out.push_back({t.name, t.expression, t.filter, t.usable});
    return out;
}

bool Table::ReadOnly() const
{
    return m_impl->readOnly;
}

// --- order and moves --------------------------------------------------------------------------------------------

Status Table::SelectTag(Tag tag)
{
    Impl& t = *m_impl;
    // Catches a Tag taken from another table or from before a rewrite that left fewer tags.
    if (tag.m_index < 0 || static_cast<std::size_t>(tag.m_index) >= t.tags.size())
        return Status::InvalidArgument("no such tag");
    if (!t.tags[static_cast<std::size_t>(tag.m_index)].usable)
        return Status::Unsupported(t.cdxPath + ": tag " + t.tags[static_cast<std::size_t>(tag.m_index)].name +
                                   " has an expression this engine cannot evaluate");
    // Settled before anything is switched, so that a failed write leaves the selected order as it
    // was.
    if (Status s = t.Settle(); !s)
        return s;
    t.selected = tag.m_index;
    // The cursor still points into the former tag's tree and has to be placed again before the
    // next move. The current record itself stays.
    t.cursorValid = false;
    return Status::Ok();
}

void Table::SelectRecordOrder()
{
    (void)m_impl->Settle();
    // -1 stands for record order, which SelectedTag reports as no tag; the current record stays
    // here too.
    m_impl->selected = -1;
    m_impl->cursorValid = false;
}

std::optional<Tag> Table::SelectedTag() const
{
    if (m_impl->selected < 0)
        return std::nullopt;
    return Tag(m_impl->selected);
}

} // namespace xbase
