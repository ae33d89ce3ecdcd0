#pragma once

#include <QList>
#include <QSize>
#include <QSizeF>

#include <optional>

// Paste Special's kinds.
enum class PasteKind
{
    RichText,
    PlainText,
    Picture
};

// The editor's questions that need a dialog of their own: the entry view asks through this, the program shows
// its dialogs (QtEditorDialogs), tests answer as planned. The font dialog is CFontChooser.
class CEditorDialogs
{
public:
    virtual ~CEditorDialogs() = default;
    // Object Properties: the size to show a picture at, from its natural and its present size; nullopt on Cancel.
    virtual std::optional<QSizeF> ChoosePictureSize(const QSizeF& natural, const QSizeF& shown) = 0;
    // Paste Special: one of the kinds the clipboard offers; nullopt on Cancel.
    virtual std::optional<PasteKind> ChoosePasteKind(const QList<PasteKind>& kinds) = 0;
    // Insert > Table...: columns (width) and rows (height), 1 to 50 each; nullopt on Cancel.
    virtual std::optional<QSize> ChooseTableSize() { return std::nullopt; }
};
