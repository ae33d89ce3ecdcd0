/*
 * Turns the zip file of a Day One export into a ForeignSource: entries with Markdown text, tags
 * and pictures, plus notes on what was left out. ReadDayOneZip first checks the archive's
 * directory, then opens the file with libzip, confirms that both agree on the members, and parses
 * each top-level JSON file. ReadDayOneEntry builds one entry from each element. Pictures are not
 * read then: each gets a loader that shares the open Archive and fetches its bytes when called,
 * with HEIC and HEIF converted to PNG. A failure that stops the import is reported in
 * source.error.
 */
#include "transfer/DayOneReader.h"

#include "transfer/JrnlReader.h"
#include "transfer/RestoreChecks.h"
#include "transfer/ZipFileAccess.h"
#include "transfer/ZipLibrary.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QRegularExpression>
#include <QTimeZone>

#if QUILLORA_HAVE_LIBHEIF
#include <libheif/heif.h>
#endif

#include <memory>
#include <optional>
#include <type_traits>

namespace {

// The limit handed to ReadDirectory for the number of members.
constexpr std::size_t kMaxMembers = 200000;

const QRegularExpression
    kMoment(QStringLiteral("!\\[[^\\]]*\\]\\(dayone-moment:/(/|video/|audio/|pdfAttachment/)([^)\\s]+)\\)"));

QString NotDayOne(const QString& path)
{
    return QStringLiteral("This is not a Day One export: %1").arg(path);
}

// The open archive, shared by the entries' picture loaders.
class Archive
{
public:
    // Takes over the handle, which is let go when the last shared_ptr to this object is. Copying
    // is deleted because two owners would discard the same handle twice.
    explicit Archive(zip_t* za) : m_za(za) {}
    ~Archive() { ZipDiscard(m_za); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The member's bytes, at most its declared size; nullopt when it does not read whole (libzip checks the CRC).
    std::optional<QByteArray> Read(std::uint64_t index, std::uint64_t size)
    {
        // The declared size comes from the file, so it is held to the limit before any memory is
        // set aside for it.
        if (size > static_cast<std::uint64_t>(kMaxForeignSourceBytes))
            return std::nullopt;
        zip_file_t* member = ZipFopenIndex(m_za, index, 0);
        if (!member)
            return std::nullopt;
        // One byte more than declared shows up a member that is too long: with a declared size of
        // 10 the buffer holds 11, and an 11th byte makes got exceed size. It also keeps the last
        // request above zero bytes, so a result of 0 means the end of the member.
        QByteArray bytes(static_cast<qsizetype>(size) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        for (;;) {
            const zip_int64_t n = ZipFread(member, bytes.data() + got, static_cast<zip_uint64_t>(bytes.size() - got));
            if (n < 0) {
                ZipFclose(member);
                return std::nullopt;
            }
            if (n == 0)
                break;
            got += static_cast<qsizetype>(n);
            if (got > static_cast<qsizetype>(size)) {
                ZipFclose(member);
                return std::nullopt;
            }
        }
        ZipFclose(member);
        // The member ended early; a part of it is not handed out.
        if (got != static_cast<qsizetype>(size))
            return std::nullopt;
        bytes.truncate(got);
        return bytes;
    }

private:
    zip_t* m_za;
};

// A member's place in the archive's directory, which also serves as its libzip index, and its
// declared unpacked size.
struct Member
{
    std::uint64_t index = 0;
    std::uint64_t size = 0;
};

// Runs when a picture is loaded, not while the journal is parsed. Types other than HEIC and HEIF
// are passed on as stored; a failed conversion gives nullopt like a failed read.
std::optional<QByteArray> PictureBytes(const std::shared_ptr<Archive>& archive, const Member& member,
                                       const QString& type)
{
    if (member.size > static_cast<std::uint64_t>(kMaxForeignEntryBytes))
        return std::nullopt;
    std::optional<QByteArray> bytes = archive->Read(member.index, member.size);
    if (bytes && (type.compare(QLatin1String("heic"), Qt::CaseInsensitive) == 0 ||
                  type.compare(QLatin1String("heif"), Qt::CaseInsensitive) == 0))
        return HeicToPng(*bytes);
    return bytes;
}

} // namespace

#if QUILLORA_HAVE_LIBHEIF
namespace {

// The HEIF decoder and its codecs are large and only a Day One import with photos needs them: the library is
// opened at the first such picture, not with the program.
struct HeifFunctions
{
    // decltype takes just the type from the header and does not use the function, so these
    // pointers need no linking against the library.
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) width = nullptr;
    decltype(&heif_image_get_height) height = nullptr;
};

// The first call loads the library and looks up the functions; later calls get the same result. A
// failure is kept too, so the load is not tried again for every picture.
const HeifFunctions* Heif()
{
    static const std::optional<HeifFunctions> functions = []() -> std::optional<HeifFunctions> {
        static QLibrary library(QStringLiteral("heif"), QUILLORA_LIBHEIF_SOVERSION);
        if (!library.load())
            return std::nullopt;
        HeifFunctions f;
        const auto resolve = [](auto& pointer, const char* name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(library.resolve(name));
            return pointer != nullptr;
        };
        // All ten functions are needed, so one missing name makes the whole library count as
        // absent.
        if (!resolve(f.contextAlloc, "heif_context_alloc") || !resolve(f.contextFree, "heif_context_free") ||
            !resolve(f.readFromMemory, "heif_context_read_from_memory_without_copy") ||
            !resolve(f.primaryImageHandle, "heif_context_get_primary_image_handle") ||
            !resolve(f.handleRelease, "heif_image_handle_release") || !resolve(f.decodeImage, "heif_decode_image") ||
            !resolve(f.imageRelease, "heif_image_release") ||
            !resolve(f.planeReadonly, "heif_image_get_plane_readonly") || !resolve(f.width, "heif_image_get_width") ||
            !resolve(f.height, "heif_image_get_height"))
            return std::nullopt;
        return f;
    }();
    return functions ? &*functions : nullptr;
}

} // namespace
#endif

// Decodes the primary image of the file and saves it again as PNG. Gives nullopt when the program
// was built without libheif, when the library does not load, or when any step fails.
std::optional<QByteArray> HeicToPng(const QByteArray& heic)
{
#if QUILLORA_HAVE_LIBHEIF
    const HeifFunctions* heif = Heif();
    if (!heif)
        return std::nullopt;
    heif_context* context = heif->contextAlloc();
    if (!context)
        return std::nullopt;
    // The three owners release in reverse order of declaration: image, then handle, then context.
    // The context reads the caller's bytes without copying them, so heic has to stay unchanged
    // until the function returns.
    const std::unique_ptr<heif_context, void (*)(heif_context*)> contextOwner(context, heif->contextFree);
    if (heif->readFromMemory(context, heic.constData(), static_cast<size_t>(heic.size()), nullptr).code !=
        heif_error_Ok)
        return std::nullopt;
    heif_image_handle* handle = nullptr;
    if (heif->primaryImageHandle(context, &handle).code != heif_error_Ok)
        return std::nullopt;
    const std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handleOwner(handle,
                                                                                             heif->handleRelease);
    heif_image* image = nullptr;
    // Interleaved RGBA is asked for so that the pixels match Format_RGBA8888 below; the two must
    // change together.
    if (heif->decodeImage(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return std::nullopt;
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> imageOwner(image, heif->imageRelease);
    int stride = 0;
    const uint8_t* pixels = heif->planeReadonly(image, heif_channel_interleaved, &stride);
    const int width = heif->width(image, heif_channel_interleaved);
    const int height = heif->height(image, heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return std::nullopt;
    // The view uses the decoder's memory without copying, so it is valid only while imageOwner
    // holds the image. The stride is passed because rows may be padded: 100 pixels take 400 bytes,
    // but the next row may start later.
    const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!view.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
#else
    (void)heic;
    return std::nullopt;
#endif
}

// One entry of a journal's JSON; nullopt for one that is passed over (its reason noted) or, with source.error set,
// one that stops the import.
std::optional<ForeignEntry> ReadDayOneEntry(const QJsonObject& o, const QString& journal, int index,
                                            const QHash<QString, Member>& members,
                                            const std::shared_ptr<Archive>& archive, ForeignSource& source)
{
    const QString& path = source.path;
    ForeignEntry entry;
    entry.kind = ForeignEntry::Body::Markdown;
    // Names the entry by its place in the journal for messages, as its date is not known yet.
    entry.origin = QStringLiteral("%1 entry %2").arg(journal).arg(index);
    const QString created = o.value(QStringLiteral("creationDate")).toString();
    QDateTime utc = QDateTime::fromString(created, Qt::ISODate);
    if (!utc.isValid()) {
        source.notes << QStringLiteral("%1: %2: its date %3 is no time; not imported").arg(path, entry.origin, created);
        return std::nullopt;
    }
    utc = utc.toUTC();
    const QString zoneName = o.value(QStringLiteral("timeZone")).toString();
    QTimeZone zone(zoneName.toUtf8());
    // An unknown zone does not cost the entry: it is kept with its UTC time and a note says so.
    if (zoneName.isEmpty() || !zone.isValid()) {
        zone = QTimeZone::utc();
        source.notes << QStringLiteral("%1: %2: time zone %3 unknown; the time is taken as UTC")
                            .arg(path, ListDate(utc.date()), zoneName.isEmpty() ? QStringLiteral("(none)") : zoneName);
    }
    // The day is the one at the writer's place: 2021-05-03T22:30:00Z in Europe/Berlin is 00:30 on
    // 4 May, so the entry belongs to 2021-05-04.
    const QDateTime local = utc.toTimeZone(zone);
    entry.day = local.date();
    // Seconds are dropped; 22:30:45 becomes 22:30.
    entry.time = QTime(local.time().hour(), local.time().minute());
    QString text = o.value(QStringLiteral("text")).toString();
    // A UTF-16 unit takes at most three bytes in UTF-8, so the cheap product settles it for
    // shorter texts, and only a text that might be too large is converted to count its bytes.
    if (text.size() * 3 > kMaxForeignEntryBytes && text.toUtf8().size() > kMaxForeignEntryBytes) {
        source.error = QStringLiteral("%1: %2 is larger than 64 MiB.").arg(path, entry.origin);
        return std::nullopt;
    }
    // Video, audio and PDF moments are listed, not imported.
    QString cleaned;
    // The end of the last moment taken out; text from here on has not been copied to cleaned yet.
    qsizetype at = 0;
    for (auto it = kMoment.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Pictures stay in the text. As at does not move, they are copied along with the next
        // piece.
        if (m.captured(1) == QLatin1String("/"))
            continue;
        cleaned += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        QString kind = m.captured(1);
        // Drops the slash at the end, so "video/" is noted as "video".
        kind.chop(1);
        source.notes << QStringLiteral("%1: %2: %3 %4 not imported")
                            .arg(path, ListDate(entry.day),
                                 kind == QLatin1String("pdfAttachment") ? QStringLiteral("PDF") : kind, m.captured(2));
    }
    // Adds what follows the last removed moment. With none removed, cleaned is empty and at is 0,
    // which gives the whole text.
    text = cleaned + text.mid(at);
    for (const QJsonValue& p : o.value(QStringLiteral("photos")).toArray()) {
        const QJsonObject photo = p.toObject();
        const QString id = photo.value(QStringLiteral("identifier")).toString();
        const QString type = photo.value(QStringLiteral("type")).toString();
        const QString file = QStringLiteral("photos/%1.%2").arg(photo.value(QStringLiteral("md5")).toString(), type);
        ForeignPicture picture;
        picture.name = file;
        // The members are keyed in lower case, so the name has to be lowered for the lookup too.
        const auto found = members.constFind(file.toLower());
        if (found != members.cend()) {
            const Member m = *found;
            // Captures by value, since the loader may run long after this function has returned;
            // its share of archive keeps the zip file open until then. A photo that is not in the
            // archive is still listed, but with no loader.
            picture.load = [archive, m, type]() { return PictureBytes(archive, m, type); };
        }
        entry.pictures.insert(QStringLiteral("dayone-moment://") + id, picture);
    }
    entry.body = text;
    for (const QJsonValue& t : o.value(QStringLiteral("tags")).toArray())
        if (!t.toString().trimmed().isEmpty())
            entry.tags << t.toString().trimmed();
    // The star is carried over as a tag of its own.
    if (o.value(QStringLiteral("starred")).toBool())
        entry.tags << QStringLiteral("Starred");
    return entry;
}

// A caller has to look at source.error first: when it is set, entries may already hold some that
// were read before the failure.
ForeignSource ReadDayOneZip(const QString& path)
{
    ForeignSource source;
    source.path = path;
    source.listFolder = QFileInfo(path).absolutePath();
    splitzip::FileReader reader(QFile::encodeName(path).toStdString());
    if (!QFileInfo(path).isFile() || !reader.Ok()) {
        source.error = NotDayOne(path);
        return source;
    }
    std::string why;
    const std::optional<splitzip::Directory> dir = splitzip::ReadDirectory(reader, {}, &why, kMaxMembers);
    if (!dir) {
        source.error = NotDayOne(path);
        return source;
    }
    // Every name is checked before any member is read.
    QHash<QString, Member> members;
    QStringList journals;
    for (std::size_t i = 0; i < dir->entries.size(); ++i) {
        const splitzip::CentralEntry& e = dir->entries[i];
        const bool folder = splitzip::IsFolderMemberEntry(e);
        // One member that leads outside, is neither a folder nor a plain file, or is encrypted
        // rejects the whole archive, even if no entry refers to it.
        if (!splitzip::MemberStaysInside(e.name) || (!folder && !splitzip::IsPlainMemberEntry(e)) ||
            (e.flags & splitzip::kEncryptedFlag) != 0) {
            source.error = QStringLiteral("The archive %1 holds a member that is not imported: %2; nothing of it "
                                          "was imported.")
                               .arg(path, QString::fromUtf8(e.name));
            return source;
        }
        if (folder)
            continue;
        const QString name = QString::fromUtf8(e.name);
        members.insert(name.toLower(), {i, e.uncompressedSize});
        // Only JSON files at the top level are journals; one inside a folder is kept as a member
        // but not parsed.
        if (!name.contains(QLatin1Char('/')) && name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
            journals << name;
    }
    if (journals.isEmpty()) {
        source.error = NotDayOne(path);
        return source;
    }
    int code = 0;
    zip_t* za = ZipOpen(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za) {
        source.error = NotDayOne(path);
        return source;
    }
    const auto archive = std::make_shared<Archive>(za);
    // Members are opened by their index in dir, so libzip must have the same name at each
    // position, or other bytes than those checked would be read. The raw flag gives the name as
    // stored, without conversion, to make the comparison exact.
    for (std::size_t i = 0; i < dir->entries.size(); ++i) {
        const char* stored = ZipGetName(za, i, ZIP_FL_ENC_RAW);
        if (!stored || dir->entries[i].name != stored) {
            source.error = NotDayOne(path);
            return source;
        }
    }
    // Makes the order of the journals, and so of entries and notes, independent of their order in
    // the archive.
    journals.sort();
    for (const QString& journal : journals) {
        const Member member = members.value(journal.toLower());
        if (member.size > static_cast<std::uint64_t>(kMaxForeignSourceBytes)) {
            source.error = QStringLiteral("%1: %2 is larger than 512 MiB.").arg(path, journal);
            return source;
        }
        const std::optional<QByteArray> bytes = archive->Read(member.index, member.size);
        if (!bytes) {
            source.error = QStringLiteral("%1: %2 cannot be read.").arg(path, journal);
            return source;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            source.error =
                QStringLiteral("%1 is not valid JSON (%2: %3).")
                    .arg(path + QLatin1Char('/') + journal, LineAndColumn(*bytes, error.offset), error.errorString());
            return source;
        }
        if (!doc.isObject() || !doc.object().value(QStringLiteral("entries")).isArray()) {
            source.error = NotDayOne(path);
            return source;
        }
        int index = 0;
        for (const QJsonValue& value : doc.object().value(QStringLiteral("entries")).toArray()) {
            // index goes up for entries that are passed over as well, so "entry 3" is the third
            // element of the JSON array even if the second was left out.
            std::optional<ForeignEntry> entry =
                ReadDayOneEntry(value.toObject(), journal, ++index, members, archive, source);
            // nullopt alone does not tell a passed-over entry from a fatal one; the error text
            // does, so it is tested first.
            if (!source.error.isEmpty())
                return source;
            if (entry)
                source.entries.push_back(std::move(*entry));
        }
    }
    // The loaders in the entries share the archive, so the zip file stays open until the last of
    // them is gone; with no loaders it closes on return.
    return source;
}
