#pragma once

#include <QString>

#include <functional>
#include <optional>

class CUserPrompts;

// The name and password values that CJournalNameDlg edits.
struct JournalNameValues
{
    QString name;
    // A journal that is not encrypted: its password as it stands. An encrypted one keeps none in memory, so the
    // field starts empty, and empty means unchanged.
    QString password;
    // "Encrypt entries": whether the journal keeps its entries encrypted (never without a password).
    bool encrypt = false;
    // Only for a journal that is encrypted when the dialog opens: its password as typed to authorise a change of
    // it or the end of the encryption, and "Remove password and encryption".
    QString currentPassword{};
    bool removePassword = false;
};

// What the dialog opens with: the values, and whether the journal is encrypted now.
struct JournalNameSetup
{
    JournalNameValues values;
    bool encrypted = false;
    // For an encrypted journal: whether a typed current password unwraps the journal's key.
    std::function<bool(const QString&)> checkCurrentPassword;
};

// What the journal information dialog shows, already formatted.
struct JournalInfo
{
    QString fileName;
    QString name;
    long long entryCount = 0;
    QString earliest;
    QString latest;
    bool complete = true; // false when the entries could not be read: the figures above are not the journal's
};

// The document's own dialogs, so that the commands' logic never touches a widget. The Qt implementation lives in
// quillora_doc_dialogs; tests script it.
class CDocDialogs
{
public:
    virtual ~CDocDialogs() = default;
    // Shows the name and password dialog; empty optional on Cancel. The dialog's OK runs CheckJournalNameOk.
    virtual std::optional<JournalNameValues> EditJournalName(const QString& caption, const JournalNameValues& initial,
                                                             CUserPrompts& prompts) = 0;
    // The same with the encryption's controls; a seam without them edits the name and the password only.
    virtual std::optional<JournalNameValues> EditNameAndPassword(const QString& caption, const JournalNameSetup& setup,
                                                                 CUserPrompts& prompts)
    {
        return EditJournalName(caption, setup.values, prompts);
    }
    virtual void ShowJournalInfo(const JournalInfo& info) = 0;
};

// What OK in the name and password dialog does: a new, non-empty password must be typed again. Returns true when
// the dialog may close; false keeps it open (re-entry cancelled, or "Passwords don't match." shown).
[[nodiscard]] bool CheckJournalNameOk(const QString& password, const QString& previousPassword, CUserPrompts& prompts);

// Which field OK found wanting, so that the dialog can put the cursor there.
enum class JournalNameField
{
    None,
    Password,
    CurrentPassword,
};

// OK in full, for the values typed and the journal as the dialog opened it:
// - removing the password and encryption of an encrypted journal asks first (Yes/No, No the default);
// - an encrypted journal's new password needs the current one, and so does ending its encryption while keeping
//   a password: a wrong one gives "Invalid Password!"; then a new password is typed again (above);
// - a journal that stays unencrypted keeps a password of at most JournalHeader::kMaxPasswordChars characters.
// True when the dialog may close; otherwise *focus (when given) names the field to correct.
[[nodiscard]] bool CheckJournalNameOk(const JournalNameValues& values, const JournalNameSetup& setup,
                                      CUserPrompts& prompts, JournalNameField* focus = nullptr);

// Bytes a text takes in a header field: one a character when every character has a Windows-1252 byte, else its
// UTF-8 length. Without the terminator.
[[nodiscard]] int HeaderTextBytes(const QString& text);
