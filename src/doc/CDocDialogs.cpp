#include "doc/CDocDialogs.h"

#include "base/CUserPrompts.h"

namespace {

// The characters that Windows-1252 places at 0x80 to 0x9F (the five unused bytes stay out).
bool IsCp1252Special(char16_t c)
{
    static constexpr char16_t kSpecials[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                             0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                             0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (char16_t s : kSpecials)
        if (s == c)
            return true;
    return false;
}

} // namespace

int HeaderTextBytes(const QString& text)
{
    bool cp1252 = true;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!(c < 0x80 || (c >= 0xA0 && c <= 0xFF) || IsCp1252Special(c))) {
            cp1252 = false;
            break;
        }
    }
    if (cp1252)
        return static_cast<int>(text.size());
    return static_cast<int>(text.toUtf8().size());
}

bool CheckJournalNameOk(const QString& password, const QString& previousPassword, CUserPrompts& prompts)
{
    if (password.isEmpty() || password == previousPassword)
        return true;
    const std::optional<QString> again = prompts.PromptPassword(QStringLiteral("Re-enter password to verify..."));
    if (!again)
        return false;
    if (*again != password) {
        prompts.ShowMessage(QStringLiteral("Passwords don't match."));
        return false;
    }
    return true;
}
