// The parser's pictures and objects: their groups, words and shown size.

#include "rtf/RtfParser.h"

#include "rtf/RtfKeywords.h"

#include <algorithm>

namespace rtfparse {
namespace {

// Decides whether a picture or object group is read or skipped, collects its size words and hands
// the finished group to the sink. Entering a group resets the members that PictureWord and
// ObjectWord then fill, and ComputePictureSize turns the picture's into pixels. There is one
// m_pict, so one picture is read at a time. Shown sizes are capped at this limit.
constexpr qreal kMaxShownPixels = 16384;

} // namespace

void Parser::EnterPicture(bool fresh)
{
    Group& g = m_stack.back();
    const int depth = int(m_stack.size()) - 1;
    if (g.dest == Dest::Skip)
        return;
    // Without pictures wanted, the group's range is still captured from body text, but its content
    // is skipped.
    if (!m_wantsPictures) {
        if (m_captureDepth < 0 && (g.dest == Dest::Normal)) {
            StartCapture(g, fresh);
            g.dest = Dest::Skip;
        } else {
            g.dest = Dest::Skip;
        }
        return;
    }
    // A picture in an object's result starts no capture, as EnterObject has already begun one for
    // the whole object.
    if (g.dest == Dest::Normal) {
        StartCapture(g, fresh);
    } else if (g.dest != Dest::ObjectResult) {
        g.dest = Dest::Skip;
        return;
    }
    g.dest = Dest::Pict;
    m_pict = Picture{};
    m_picw = m_pich = m_picwGoal = m_pichGoal = 0;
    m_hexNibble = -1;
    m_pictDepth = depth;
}

void Parser::EnterObject(bool fresh)
{
    Group& g = m_stack.back();
    const int depth = int(m_stack.size()) - 1;
    if (g.dest != Dest::Normal) {
        g.dest = Dest::Skip;
        return;
    }
    StartCapture(g, fresh);
    if (!m_wantsPictures) {
        g.dest = Dest::Skip;
        return;
    }
    g.dest = Dest::Object;
    m_objectDepth = depth;
    m_objectHasResult = false;
    m_objectResult = Picture{};
    m_objW = m_objH = 0;
}

void Parser::PictureWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    switch (kw) {
    case K_pngblip:
        m_pict.kind = PictureKind::Png;
        return;
    case K_jpegblip:
        m_pict.kind = PictureKind::Jpeg;
        return;
    case K_otherblip:
        m_pict.kind = PictureKind::Other;
        // Bitmaps give \picw and \pich in pixels, metafiles in hundredths of a millimetre;
        // ComputePictureSize needs to know which.
        m_pictMetafile = w.text != "dibitmap" && w.text != "wbitmap";
        return;
    case K_picw:
        m_picw = std::max(0, p);
        return;
    case K_pich:
        m_pich = std::max(0, p);
        return;
    case K_picwgoal:
        m_picwGoal = std::max(0, p);
        return;
    case K_pichgoal:
        m_pichGoal = std::max(0, p);
        return;
    case K_picscalex:
        m_pict.scaleX = std::clamp(p, 1, 10000);
        return;
    case K_picscaley:
        m_pict.scaleY = std::clamp(p, 1, 10000);
        return;
    default:
        return;
    }
}

void Parser::ObjectWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    if (kw == K_objw)
        m_objW = std::max(0, p);
    else if (kw == K_objh)
        m_objH = std::max(0, p);
}

void Parser::ComputePictureSize()
{
    Picture& pict = m_pict;
    // Shown size: the goal size in twips, scaled; else the picture's own size in its units.
    auto shown = [&](int goal, int natural, int scale) -> qreal {
        // 15 twips make a pixel at 96 dpi: a goal of 1440 at scale 50 gives 96, then 48. Without a
        // goal, a metafile's 2540 units also give 96, while PNG and JPEG stay at 0. The cap comes
        // after the scaling.
        qreal px = 0;
        if (goal > 0)
            px = goal / 15.0;
        else if (pict.kind == PictureKind::Other && natural > 0)
            px = m_pictMetafile ? natural * 96.0 / 2540.0 : natural;
        return std::min(px * scale / 100.0, kMaxShownPixels);
    };
    pict.width = shown(m_picwGoal, m_picw, pict.scaleX);
    pict.height = shown(m_pichGoal, m_pich, pict.scaleY);
}

void Parser::FinishPicture(QByteArrayView group)
{
    // Text gathered so far must reach the sink before the picture to keep their order.
    // m_paraHasContent is set because TableBreak counts a picture as content.
    FlushRun();
    m_sink.PictureGroup(m_pict, group);
    m_paraHasContent = true;
}

void Parser::FinishObject(const QByteArray& group)
{
    FlushRun();
    const qreal w = std::min(m_objW / 15.0, kMaxShownPixels);
    const qreal h = std::min(m_objH / 15.0, kMaxShownPixels);
    // The sink gets a null result when the object had no result picture.
    m_sink.ObjectGroup(group, m_objectHasResult ? &m_objectResult : nullptr, w, h);
    m_paraHasContent = true;
}

} // namespace rtfparse
