#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QTextDocument;
class SpellChecker;

// One interactive check of an entry: walks the words of the document from its start, stops at each word the
// checker does not know (and that this check has not been told to ignore), and applies what the user chooses.
// Replacements are ordinary edits of the document (undoable, the word's character format kept).
class SpellCheckSession
{
public:
    // userList: where Add keeps the word (the user's word list); empty to keep it in the checker only.
    SpellCheckSession(QTextDocument& document, SpellChecker& checker, QString userList);

    // Moves to the next word in question; false when the end of the entry is reached.
    bool Next();
    // The word in question and where it is.
    const QString& Word() const { return m_word; }
    int WordStart() const { return m_start; }
    int WordLength() const { return int(m_word.size()); }
    QStringList Suggestions() const;

    // What the user chose for the word in question; each then moves on with Next.
    void Ignore();
    void IgnoreAll();
    // False when the word could not be kept in the user's list (it is accepted for this check all the same).
    bool Add();
    void Change(const QString& replacement);
    void ChangeAll(const QString& replacement);

    // Words passed over (the word in question not yet counted) and occurrences replaced.
    int WordsChecked() const { return m_checked; }
    int WordsChanged() const { return m_changed; }

private:
    void Replace(const QString& replacement);

    QTextDocument& m_document;
    SpellChecker& m_checker;
    QString m_userList;
    QSet<QString> m_ignored;
    QHash<QString, QString> m_changeAll;
    int m_pos = 0; // where the next word search starts
    int m_start = -1;
    QString m_word;
    int m_checked = 0;
    int m_changed = 0;
};

// Replaces the word of length characters at start with replacement as one ordinary edit, in the character format
// of the word's first character.
void ReplaceWord(QTextDocument& document, int start, int length, const QString& replacement);

// "Spell Check Complete\n\nWords in entry: N\nWords changed: M"
QString SpellCheckCompleteMessage(int checked, int changed);
