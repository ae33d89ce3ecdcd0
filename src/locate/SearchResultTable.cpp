/*
 * Keeps the hits of a search in an xbase table with a date and a context field. Create and Open
 * both drop the table held before and finish in Bind, which looks up the fields and selects the
 * date order. Append and the readers rely on the field handles Bind stored, and they check for an
 * open table first.
 */
#include "locate/SearchResultTable.h"

#include "store/HeaderText.h"

namespace {

std::string PathBytes(const QString& path)
{
    return path.toStdString();
}

} // namespace

SearchResultTable::~SearchResultTable()
{
    (void)Close();
}

xbase::Status SearchResultTable::Create(const QString& path)
{
    (void)Close();
    const std::vector<xbase::FieldSpec> fields = {{"DATE", xbase::FieldType::Date, 8, 0},
                                                  {"CONTEXT", xbase::FieldType::Character, kContextWidth, 0}};
    // Bind looks for this tag by name and refuses a table without it.
    const std::vector<xbase::TagSpec> tags = {{"DATE", "DATE", ""}};
    auto created = xbase::Table::Create(PathBytes(path), fields, tags, xbase::Overwrite::Replace);
    if (!created)
        return created.status();
    m_table = std::move(created).value();
    m_path = path;
    return Bind();
}

xbase::Status SearchResultTable::Open(const QString& path, xbase::Access access)
{
    (void)Close();
    auto opened = xbase::Table::Open(PathBytes(path), access);
    if (!opened)
        return opened.status();
    m_table = std::move(opened).value();
    m_path = path;
    return Bind();
}

xbase::Status SearchResultTable::Bind()
{
    // A table opened from a path may be some other table, so its fields and tag are checked before
    // use.
    const auto date = m_table->FieldByName("DATE");
    const auto context = m_table->FieldByName("CONTEXT");
    const auto tag = m_table->TagByName("DATE");
    xbase::Status status;
    if (!date || !context || !tag || m_table->FieldInfoOf(*date).type != xbase::FieldType::Date)
        status = xbase::Status::InvalidArgument("not a search result table");
    else
        status = m_table->SelectTag(*tag);
    // A table that fails the check is closed and dropped, so the later methods see no open table.
    if (!status) {
        (void)m_table->Close();
        m_table.reset();
        return status;
    }
    m_date = *date;
    m_context = *context;
    return {};
}

xbase::Status SearchResultTable::Append(const QString& dateKey, const QString& context)
{
    if (!m_table)
        return xbase::Status::NoRecord("no search result table is open");
    // Encoded before the record is started. Each step below runs only while the status is good, so
    // the first failure is the one returned and Append is not reached after it.
    const QByteArray bytes = EncodeContext(context);
    xbase::Status status = m_table->AppendStart();
    if (status)
        status = m_table->Blank();
    if (status)
        status = m_table->AssignText(m_date, dateKey.toLatin1().toStdString());
    if (status)
        status = m_table->AssignText(m_context, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (status)
        status = m_table->Append();
    return status;
}

xbase::Status SearchResultTable::Close()
{
    if (!m_table)
        return {};
    xbase::Status status = m_table->Close();
    // Dropped even when closing failed, so a second Close, such as the destructor's, does nothing
    // and returns success.
    m_table.reset();
    return status;
}

QString SearchResultTable::CurrentKey() const
{
    // Past the last row, as in an empty table, there is no record to read.
    if (!m_table || m_table->Eof())
        return {};
    return QString::fromLatin1(m_table->FieldText(m_date));
}

QString SearchResultTable::CurrentContext() const
{
    if (!m_table || m_table->Eof())
        return {};
    return DecodeHeaderText(QByteArray::fromStdString(m_table->FieldText(m_context)));
}

QByteArray EncodeContext(const QString& context)
{
    QByteArray bytes;
    // Windows-1252 takes one byte per character, so this cut cannot split one. Text it cannot hold
    // falls through to UTF-8.
    if (EncodeWindows1252(context, &bytes))
        return bytes.left(SearchResultTable::kContextWidth);
    bytes = context.toUtf8();
    if (bytes.size() <= SearchResultTable::kContextWidth)
        return bytes;
    // bytes[cut] is the first byte left out. If it is a continuation byte, the cut lies inside a
    // character: for a two-byte C3 A9 with A9 at cut, one step back lands on C3 and the whole
    // character is dropped.
    qsizetype cut = SearchResultTable::kContextWidth;
    // Back off continuation bytes so the last character is whole.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}
