#pragma once

#include "dates/JournalDate.h"
#include "doc/CDocDialogs.h"
#include "store/EntriesTable.h"

#include <QObject>
#include <QString>
#include <QTextCharFormat>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CJournalStore;
class CRecoveryCopier;
class CUserPrompts;
class EntriesTable;
class QTextDocument;

// What the New command gathers before a new journal's document is made.
struct NewJournalRequest
{
    QString path; // the header file, extension qlb
    QString name;
    QString password;
    bool encrypt = false; // with a password: the entries are kept encrypted from the start
};

// One open journal: its store, the day in view and the editor's text of that day. The editor's QTextDocument is
// the entry; its modified flag is the document's modified state. Every command that reads or writes entries
// opens the entries table itself and closes it before it returns; between commands no table is open.
class CJournalDoc : public QObject
{
    Q_OBJECT

public:
    // prompts is where the store asks for the password and tells of its refusals; it must outlive the document.
    explicit CJournalDoc(CUserPrompts& prompts, QObject* parent = nullptr);
    ~CJournalDoc() override;

    JournalDate CurrentDay() const { return m_currentDay; }
    CJournalStore& Store() { return *m_store; }
    const CJournalStore& Store() const { return *m_store; }
    // The text of the day in view, shown by the editor view.
    QTextDocument* Editor() const { return m_editor; }
    // A second text for table-wide work (locate, print, export, import, conversion): the view is never touched.
    QTextDocument* Scratch() const { return m_scratch; }
    bool IsModified() const;
    QString Title() const { return m_title; }
    // The header file's path as opened or created; empty before that.
    QString PathName() const { return m_pathName; }
    // The header file's canonical path, by which one journal is open at most once; empty when it has no file.
    QString CanonicalPath() const;

    // The new-document step: creates the journal of request.path ("Creating Journal..." window), writes name and
    // password, applies the journal font and titles the document. Returns false when the journal could not be made.
    [[nodiscard]] bool OnNewDocument(const NewJournalRequest& request, CUserPrompts& prompts);
    // The open-document step: "File not found", password and version gate, conversion of an old journal, journal
    // font, the current day's entry, title. Returns false, with the store unchanged, when it does not open.
    [[nodiscard]] bool OnOpenDocument(const QString& path, CUserPrompts& prompts);
    // Save (57603): writes the entry in view if it changed.
    bool OnSaveDocument(CUserPrompts& prompts);
    // Close (57602) and every other way out: saves the entry in view without a question (nothing when the journal
    // was deleted), then emits closeRequested so that the window goes away. When the save fails the user is told
    // and asked whether to close anyway (No the default); false when the journal stays open.
    bool OnCloseDocument(CUserPrompts& prompts);
    // Name and password (32795): the name, the password, and whether the entries are encrypted. Turning the
    // encryption on or off saves the day in view, rewrites every entry (with a progress window) and shows the day
    // again; when it fails the journal is as it was, and the user has been told.
    void OnNameAndPassword(CUserPrompts& prompts, CDocDialogs& dialogs);
    // Delete journal (32775): on Yes the files are removed and the document closes without saving.
    void OnDeleteJournal(CUserPrompts& prompts);
    // Information (32793): the values, and the command that shows them.
    [[nodiscard]] JournalInfo CollectJournalInfo();
    void ShowJournalInformation(CDocDialogs& dialogs);
    // Undo all changes to this entry (32851) and its menu state.
    void UndoAllChanges();
    bool CanUndoAllChanges() const { return IsModified(); }

    // Whether SaveEntry and LoadEntry open and close the entries table themselves or the caller holds it open.
    enum class TableUse
    {
        OpenHere,
        HeldByCaller,
    };
    // Writes the editor's entry for the current day when it is modified: an empty entry deletes the day's record
    // (and stays modified); anything else is appended or rewritten. progress, when given, shows "Saving current
    // entry...". Returns false only when the engine failed; the modified flag is then left set.
    bool SaveEntry(TableUse use, CUserPrompts* progress);
    // Why the last SaveEntry failed, in the user's words.
    QString SaveFailureText() const;
    // Fills the editor from the current day's record (empty with the journal font when there is none). Loading is
    // no edit: the undo history is empty afterwards and the modified flag is clear. A memo that is not RTF shows as
    // plain text. An entry that cannot be read is told to the user and is never saved over: it stays read-only
    // (EntryReadable false) until it is read again, at the next move to its day or at Undo all changes.
    bool LoadEntry(TableUse use);
    bool EntryReadable() const { return !m_unreadable; }
    // SHA-256 of the stored entry of the day in view, as last read or written (StoredEntryHash of nothing when
    // the day has none): what a recovery copy names as the text it started from.
    QByteArray StoredEntryHash() const { return m_storedHash; }
    // Recovery copies of the entry in view while it is modified, kept in folder; an empty folder turns them off.
    void SetRecoveryCopies(const QString& folder);
    CRecoveryCopier* RecoveryCopier() const { return m_copier.get(); }
    // Shows text (a recovered copy's RTF) for day as the modified entry in view, after saving the day shown; the
    // stored entry stays as it is until the user saves. False when the move to day failed.
    bool ShowRecoveredText(const JournalDate& day, const QByteArray& rtf, CUserPrompts& prompts);
    // The entry in view may be changed: it was read, and the journal takes writes (no damage left unrepaired).
    bool EntryEditable() const;
    // The journal font as the format typing starts with in an empty entry; leaves the modified flag alone.
    void ApplyJournalFont();
    // Empties text for loading an entry into it: no undo, one left-aligned paragraph in the journal font.
    void ResetText(QTextDocument& text);
    // The header's journal font as a character format (face, size, colour and effects).
    QTextCharFormat JournalCharFormat() const;
    // Saves the day shown, moves to day, loads it and renews the title. A day that is invalid or outside
    // 1 January 100 to 31 December 9999 is never made current: nothing happens and false is returned.
    bool GoToDay(const JournalDate& day, CUserPrompts& prompts);
    // Composes the title: "<name> (<day in display format 0>)", and emits titleChanged when it changed.
    void UpdateTitle();

    // For the calendar: which of the days have an entry (open the table, one seek each, close).
    [[nodiscard]] std::vector<bool> DaysWithEntries(const std::vector<JournalDate>& days);
    // The same for the calendar's 42 cells, in the form CCalendarWnd takes (CalendarMarksSource). It holds the
    // document weakly: once the document is gone it marks nothing.
    static constexpr std::size_t kCalendarCells = 42;
    using CalendarCells = std::array<JournalDate, kCalendarCells>;
    using CalendarCellMarks = std::array<bool, kCalendarCells>;
    std::function<CalendarCellMarks(const CalendarCells&)> EntryMarksCallback();

    // Brings a journal of an earlier format to the current one; part of opening. Writes into fresh table files
    // beside the journal and puts them in place with the new header only when every record is done, so a stop
    // at any point leaves either the old journal or the converted one. Returns false when it did not complete.
    [[nodiscard]] bool ConvertOldJournal(CUserPrompts& prompts);
    // Test seam: called after each converted record with its ordinal (1-based) and before each step of putting
    // the new files in place (as -1, -2, ...); returning false stops the conversion there as a crash would.
    std::function<bool(int)> conversionCheckpoint;

    // The search result table of this open journal: "QRS}{n.dbf", the first n for which no such file exists,
    // chosen at the first search and reused by later ones. It lies beside the journal, or, for an encrypted
    // journal (the contexts in it are plain text), in the user's private runtime folder; false, with nothing
    // named, when there is no such folder. A table named before encryption was turned on or off is deleted and a
    // name chosen afresh. The document deletes the table and its index when it is destroyed.
    [[nodiscard]] bool ChooseResultTableName();
    // For a journal whose folder cannot take the table (a full or read-only disk): the table named afresh in the
    // private runtime folder, or where the session has none, in a 0700 folder under ~/.local/state/quillora/.
    // False, with the name as it was, when neither can be had or the table is there already.
    [[nodiscard]] bool ChoosePrivateResultTableName();
    bool ResultTableNamed() const { return m_resultTableNamed; }
    const QString& ResultTableName() const { return m_resultTableName; }

signals:
    void titleChanged(const QString& title);
    // The document has closed; its window should go and the document be deleted.
    void closeRequested();
    // The editor was filled from the table (a move, Undo all changes): the view resets its cursor.
    void entryLoaded();
    // The journal font became the format typing starts with.
    void journalFontApplied();

private:
    bool WriteEntry(EntriesTable& table, QTextDocument& text, const QString& key, CUserPrompts* progress);
    bool Note(const xbase::Status& status);
    xbase::Status ReadEntry(EntriesTable& table, QTextDocument& text, const QString& key);
    bool Checkpoint(int step);
    bool SwitchEncryption(bool encrypt, const QString& password, CUserPrompts& prompts);
    bool WriteName(const QString& name);
    bool FinishConversion(CUserPrompts& prompts);
    bool MarkerMatches() const;

    JournalDate m_currentDay;
    std::unique_ptr<CJournalStore> m_store;
    QTextDocument* m_editor;
    QTextDocument* m_scratch;
    QString m_title;
    QString m_pathName;
    bool m_closed = false;
    bool m_unreadable = false; // the entry in view could not be read: nothing saves over it
    CUserPrompts& m_prompts;
    QString m_saveError; // why the last save failed
    QString m_resultTableName;
    bool m_resultTableNamed = false;
    bool m_resultTablePrivate = false; // named in a private folder: an encrypted journal's, or the fallback
    QByteArray m_storedHash;
    std::unique_ptr<CRecoveryCopier> m_copier; // destroyed before the texts it watches
};
