#pragma once

// A limit on what a one-line field holds, counted in characters (code points), for the dialogs of every layer.
// A QLineEdit's own limit counts UTF-16 units: a character outside the Basic Multilingual Plane would count twice,
// and a cut at the limit could leave half of it.

#include <QLineEdit>
#include <QString>
#include <QValidator>

#include <functional>

inline qsizetype CharacterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// The first maxChars characters of text, never half of one.
inline QString LeftCharacters(const QString& text, qsizetype maxChars)
{
    qsizetype i = 0;
    for (qsizetype count = 0; i < text.size() && count < maxChars; ++count)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    return text.left(i);
}

// Refuses an edit that would take the field past maxChars characters, or past what fits otherwise says.
class CharacterLimitValidator : public QValidator
{
public:
    CharacterLimitValidator(int maxChars, std::function<bool(const QString&)> fits, QObject* parent)
        : QValidator(parent), m_maxChars(maxChars), m_fits(std::move(fits))
    {}
    State validate(QString& input, int&) const override
    {
        if (CharacterCount(input) > m_maxChars || (m_fits && !m_fits(input)))
            return Invalid;
        return Acceptable;
    }

private:
    int m_maxChars;
    std::function<bool(const QString&)> m_fits;
};

inline void LimitCharacters(QLineEdit* edit, int maxChars, std::function<bool(const QString&)> fits = {})
{
    // Room for every character to be a surrogate pair; the validator keeps the real limit.
    edit->setMaxLength(maxChars * 2);
    edit->setValidator(new CharacterLimitValidator(maxChars, std::move(fits), edit));
}
