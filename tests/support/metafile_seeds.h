/*
 * Builds named EMF and WMF files in memory from constants, so a change to a drawing call here also
 * changes the seed files that must match. EmfSeeds() and WmfSeeds() each start from a full
 * drawing, made by EmfSeedDrawing() or WmfSeedDrawing(), and add small files with one kind of
 * damage each. The damage comes either from writer calls that state a false size, count or index,
 * or from overwriting fields in finished bytes. The second way counts from LastRecordOffset() and
 * relies on the field layout of that record type.
 */
#pragma once

// The fuzz seeds of the metafile converters (fuzz/emf/ and fuzz/wmf/),
// written with the metafile writer: one drawing that holds every record the
// converters read, and damaged forms of it that the converters must end
// cleanly (sizes of 0, 4 and 0xFFFFFFFF, object indexes out of range, point
// counts far beyond their record, bitmaps past the end, deep save levels).
// A test keeps the committed files equal to these bytes; with
// ZORVA_WRITE_METAFILE_SEEDS set it writes them into the source tree first.

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/metafile_writer.h"

namespace testsupport {

using MetafileSeed = std::pair<std::string, std::string>;  // file name, bytes

// Every drawing record the EMF converter reads, once or more.
inline EmfWriter EmfSeedDrawing() {
    // The statements share one device state, so their order matters: a selected object, the
    // current position or a colour stays in force until a later call changes it.
    EmfWriter e(0, 0, 400, 300);
    const uint32_t red = ColorRef(200, 20, 20), blue = ColorRef(20, 40, 200), ink = ColorRef(0, 0, 0);
    // A window of 4000 by 3000 on a viewport of 400 by 300 scales by a tenth. The return to
    // MM_TEXT makes one unit one pixel again, and the coordinates below count on that.
    e.SetMapMode(mf::MM_ANISOTROPIC).SetWindowOrgEx(0, 0).SetWindowExtEx(4000, 3000);
    e.SetViewportOrgEx(0, 0).SetViewportExtEx(400, 300).SetMapMode(mf::MM_TEXT);
    // The first argument is the slot in the handle table that SelectObject() names later. Slots
    // start at 1, since EMF keeps 0 for the metafile itself.
    e.CreatePen(1, mf::PS_DASH, 0, ink).ExtCreatePen(2, mf::PS_GEOMETRIC | mf::PS_DOT, 4, red, {3, 1});
    e.CreateBrushIndirect(3, mf::BS_SOLID, blue)
        .CreateBrushIndirect(4, mf::BS_HATCHED, red, mf::HS_DIAGCROSS);
    // All 64 pixels hold index 1, the second entry of the colour table.
    e.CreateMonoBrush(5,
                      MakeIndexedDib(8, 8, 1, {ColorRef(255, 255, 255), ink}, std::vector<uint8_t>(64, 1)));
    e.ExtCreateFontIndirectW(6, "DejaVu Sans", -14, 700, true, true, 300);
    e.SelectObject(1).SelectObject(3).SelectObject(6);
    // From here to PolyPolyline each poly call is made both with and without its last argument;
    // dropping one of a pair would narrow what the seed covers.
    e.Polygon({{10, 10}, {60, 10}, {30, 40}}).Polygon({{70, 10}, {120, 10}, {90, 40}}, true);
    e.Polyline({{10, 50}, {60, 70}}).Polyline({{70, 50}, {120, 70}}, true);
    // A Bezier run takes one start point and three points per curve. Five points are one curve and
    // a point left over; the four of the second call fit exactly.
    e.PolyBezier({{10, 80}, {20, 60}, {40, 100}, {60, 80}, {70, 90}})
        .PolyBezier({{70, 80}, {90, 60}, {110, 100}, {120, 80}}, true);
    // The To forms start at the current position and move it: the first line run ends at (170,
    // 10), the second goes on from there to (190, 30), and the curves start at that point.
    e.MoveToEx(130, 10).PolylineTo({{150, 30}, {170, 10}}).PolylineTo({{190, 30}}, true);
    e.PolyBezierTo({{200, 0}, {220, 40}, {240, 10}}).PolyBezierTo({{250, 0}, {260, 40}, {270, 10}}, true);
    // The two triangles overlap, so the fill mode decides whether the shared area is painted.
    e.PolyPolygon({{{10, 110}, {60, 110}, {60, 160}}, {{20, 120}, {40, 120}, {30, 140}}});
    e.PolyPolygon({{{70, 110}, {120, 110}, {95, 160}}}, true);
    e.PolyPolyline({{{130, 110}, {180, 160}}, {{180, 110}, {130, 160}}})
        .PolyPolyline({{{190, 110}, {240, 160}}}, true);
    // In OPAQUE mode the background colour fills the gaps between the hatch lines and in the pen's
    // dots.
    e.SelectObject(2).SelectObject(4).SetBkMode(mf::OPAQUE).SetBkColor(ColorRef(250, 250, 200));
    e.Rectangle(250, 110, 300, 160).Ellipse(310, 110, 390, 160);
    // STOCK marks a predefined object, which needs no create record and no slot in the handle
    // table.
    e.SelectObject(5).Rectangle(10, 170, 60, 220).SelectObject(mf::STOCK | mf::NULL_PEN).SelectObject(3);
    // The clip and the transforms belong to the saved state, so RestoreDC(-1) below undoes them.
    // This matrix turns by about 18 degrees and scales by about 0.95.
    e.SaveDC().IntersectClipRect(0, 0, 200, 300).SetWorldTransform(0.9f, 0.3f, -0.3f, 0.9f, 80, 160);
    // Multiplying from the left applies the shift before the matrix already set: the origin goes
    // to (10, 5) and then to (9 - 1.5 + 80, 3 + 4.5 + 160) = (87.5, 167.5). The next call
    // multiplies from the right, so its factor of 1.1 comes last and gives (96.25, 184.25).
    e.ModifyWorldTransform(1, 0, 0, 1, 10, 5, mf::MWT_LEFTMULTIPLY);
    e.ModifyWorldTransform(1.1f, 0, 0, 1.1f, 0, 0, mf::MWT_RIGHTMULTIPLY);
    e.Ellipse(0, 0, 60, 40).RestoreDC(-1).ModifyWorldTransform(1, 0, 0, 1, 0, 0, mf::MWT_IDENTITY);
    e.SelectObject(mf::STOCK | mf::BLACK_PEN).SelectObject(mf::STOCK | mf::GRAY_BRUSH);
    // Between BeginPath() and EndPath() the calls collect an outline and paint nothing; the text
    // is placed inside the bracket to cover that case.
    e.BeginPath().MoveToEx(200, 170).LineTo(260, 170).PolyBezierTo({{280, 190}, {240, 220}, {200, 200}});
    e.ExtTextOutW(210, 180, std::string("held"), 0, {6, 6, 6, 6}).CloseFigure().EndPath();
    // The first call uses the path up, so the two after it are records that find no path.
    e.StrokeAndFillPath().FillPath().StrokePath();
    e.BeginPath().LineTo(1, 1).AbortPath();
    e.SetTextAlign(mf::TA_CENTER | mf::TA_BASELINE).SetTextColor(red).SetBkMode(mf::TRANSPARENT);
    // The UTF-8 text has ten characters, and the list has ten advances: 4 for each space and 8 for
    // each other character. Changing the text means changing the list with it.
    e.ExtTextOutW(300, 200, std::string("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"), mf::ETO_OPAQUE,
                  {8, 8, 8, 8, 4, 8, 4, 8, 8, 8});
    // The A form holds single bytes, so \xE9 alone is one character here, whereas the W text above
    // spells it with two bytes.
    e.SetTextAlign(mf::TA_RIGHT | mf::TA_BOTTOM).ExtTextOutA(390, 290, "bytes \xE9 (x)\\");
    e.SelectObject(mf::STOCK | mf::SYSTEM_FONT).ExtTextOutW(20, 290, std::string("stock"));
    const Dib rgb = MakeRgbDib(4, 3,
                               {ColorRef(255, 0, 0), ColorRef(0, 255, 0), ColorRef(0, 0, 255), 0, 0, 0,
                                ColorRef(255, 255, 0), 0, 0, 0, 0, ColorRef(255, 255, 255)});
    const Dib pal = MakeIndexedDib(5, 4, 8, {red, blue, ink}, {0, 1, 2, 1, 0, 2, 1, 0});
    // Nine pixels of one bit cross a byte boundary: a row takes two bytes and is padded to four,
    // as DIB rows are.
    const Dib mono = MakeIndexedDib(9, 3, 1, {ink, ColorRef(255, 255, 255)}, {1, 0, 1, 0, 1, 0, 1, 0, 1});
    const Dib four = MakeIndexedDib(3, 3, 4, {red, blue}, {0, 1, 0, 1, 0, 1, 0, 1, 0});
    // A negative width mirrors the image and extends it to the left: from x = 340 by -20 it covers
    // 320 to 340.
    e.StretchDIBits(300, 230, 40, 30, rgb).StretchDIBits(340, 230, -20, 30, pal);
    e.BitBlt(10, 230, 9, 3, mono)
        .StretchBlt(30, 230, 30, 30, four, mf::SRCAND)
        .SetDIBitsToDevice(70, 230, rgb);
    // PATCOPY paints with the selected brush, by now the stock grey one; BLACKNESS and WHITENESS
    // ignore it.
    e.PatBlt(100, 230, 20, 20, mf::BLACKNESS)
        .PatBlt(120, 230, 20, 20, mf::WHITENESS)
        .PatBlt(140, 230, 20, 20, mf::PATCOPY);
    // Selecting slot 1 after its deletion covers a select record that refers to no object.
    e.DeleteObject(1).SelectObject(1).SetPolyFillMode(2);
    return e;
}

// Each name becomes a file name, so it must be unique; a new seed needs its file in the source
// tree too.
inline std::vector<MetafileSeed> EmfSeeds() {
    std::vector<MetafileSeed> seeds;
    const std::string good = EmfSeedDrawing().Finish();
    seeds.push_back({"seed_drawing.emf", good});
    seeds.push_back({"seed_no_eof.emf", EmfSeedDrawing().Finish(false)});
    // Record sizes of 0, 4 and 0xFFFFFFFF in the middle of the drawing.
    for (uint32_t size : {0u, 4u, 0xFFFFFFFFu}) {
        // An EMF record is at least 8 bytes long, its type and its size. A reader that advanced by
        // a size of 0 would stay on the same record for ever. The ellipse behind the damaged
        // record gives a reader that resumes something to draw.
        EmfWriter e(0, 0, 100, 100);
        e.Rectangle(10, 10, 50, 50).RawSized(mf::EMR_POLYGON, size, std::string(20, '\x01'));
        e.Ellipse(0, 0, 90, 90);
        seeds.push_back({"seed_size_" + std::to_string(size) + ".emf", e.Finish()});
    }
    {
        // Object indexes beyond the handle count, negative and stock ones without meaning.
        EmfWriter e(0, 0, 100, 100);
        // With a handle count of 3 the usable slots are 1 and 2, so both of these creations fall
        // outside.
        e.SetHandleCount(3)
            .CreatePen(70000, mf::PS_SOLID, 2, 0)
            .CreateBrushIndirect(0xFFFFFFFFu, mf::BS_SOLID, 0);
        // Slot 2 is the one valid object here; the select of 65535 then asks for a slot that does
        // not exist.
        e.CreatePen(2, mf::PS_SOLID, 3, ColorRef(0, 0, 255)).SelectObject(2).SelectObject(65535);
        // Number 9 is a gap in the list of stock objects, between NULL_PEN and the fonts.
        e.SelectObject(mf::STOCK | 9).SelectObject(mf::STOCK | 0x7FFFFFFF).DeleteObject(0xFFFFFFF0u);
        e.Rectangle(10, 10, 90, 90);
        seeds.push_back({"seed_object_indexes.emf", e.Finish()});
    }
    {
        // Point counts far beyond their record, in every poly form.
        EmfWriter e(0, 0, 100, 100);
        const std::vector<MfPoint> three = {{1, 1}, {50, 5}, {20, 60}};
        // A point takes 8 bytes here, so the claimed count times 8 does not fit in 32 bits and
        // would come out as 0xFFFFFFF8, while the record holds 24 bytes of points.
        for (uint32_t type : {mf::EMR_POLYGON, mf::EMR_POLYLINE, mf::EMR_POLYBEZIER, mf::EMR_POLYLINETO})
            e.PolyCounted(type, 0x7FFFFFFF, three);
        // With 4 bytes to a point the product wraps in 32 bits as well, to 0xFFFFFFFC.
        for (uint32_t type : {mf::EMR_POLYGON16, mf::EMR_POLYBEZIERTO16})
            e.PolyCounted(type, 0xFFFFFFFFu, three, true);
        std::string pp;  // a poly-polygon claiming 4096 polygons of 65536 points
        // In order: the four bounds, the number of polygons, the total of points and a single
        // polygon count of 3. The 4096 counts claimed would need 16384 bytes, but only 4 follow.
        for (uint32_t v : {0u, 0u, 100u, 100u, 4096u, 65536u, 3u}) mfbytes::U32(pp, v);
        e.Raw(mf::EMR_POLYPOLYGON, pp);
        seeds.push_back({"seed_point_counts.emf", e.Finish()});
    }
    {
        // Bitmap blocks past the end of the record and of the data.
        EmfWriter e(0, 0, 100, 100);
        const Dib rgb = MakeRgbDib(2, 2, {0, ColorRef(255, 0, 0), 0, ColorRef(0, 0, 255)});
        e.StretchDIBits(0, 0, 50, 50, rgb);
        std::string bytes = e.Finish(false);
        const size_t at = e.LastRecordOffset();
        // Offsets count from the record's type field. The two values add up to 0x8FFFFFF0, which
        // is negative when taken as a signed 32-bit number.
        mfbytes::PutU32(bytes, at + 56, 0x7FFFFFF0u);  // offBits
        mfbytes::PutU32(bytes, at + 60, 0x10000000u);  // cbBits
        seeds.push_back({"seed_bitmap_past_end.emf", bytes});
        // A fresh copy of the bytes, so this seed has the damaged header offset alone.
        std::string header = e.Finish(false);
        // Adding the 40 bytes of a bitmap header gives 24 in 32 bits, so a check on the sum alone
        // would take the block to be inside the record.
        mfbytes::PutU32(header, at + 48, 0xFFFFFFF0u);  // offBmi wraps
        seeds.push_back({"seed_bitmap_header_wraps.emf", header});
    }
    {
        // Save levels far deeper than the converter keeps, then one restore of them all.
        EmfWriter e(0, 0, 100, 100);
        // The clip width runs from 100 down to 51 and starts again every 50 rounds, so
        // neighbouring levels differ and the clip never becomes empty.
        for (int i = 0; i < 600; ++i) e.SaveDC().IntersectClipRect(0, 0, 100 - i % 50, 100);
        // With 600 levels saved, -1000 reaches back further than the first one. A positive
        // argument names a level by its number instead of counting back.
        e.RestoreDC(-1000).RestoreDC(5).Rectangle(10, 10, 90, 90).SaveDC();
        seeds.push_back({"seed_deep_saves.emf", e.Finish()});
    }
    {
        // A world transform of NaN and infinity, and a hatch over a huge figure.
        EmfWriter e(0, 0, 100, 100);
        const float nan = std::numeric_limits<float>::quiet_NaN(),
                    inf = std::numeric_limits<float>::infinity();
        // Every comparison with NaN is false, so a range check that only looks for values too
        // small or too large lets it pass. Zero times infinity gives NaN too.
        e.SetWorldTransform(nan, 0, 0, inf, -inf, 1e30f).Rectangle(0, 0, 10, 10);
        // Back to a finite matrix, so that the hatch below is tested by itself.
        e.ModifyWorldTransform(1, 0, 0, 1, 0, 0, mf::MWT_IDENTITY);
        e.CreateBrushIndirect(1, mf::BS_HATCHED, 0, mf::HS_CROSS).SelectObject(1);
        e.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
        seeds.push_back({"seed_nan_and_huge_hatch.emf", e.Finish()});
    }
    {
        // Text records with counts and offsets out of range.
        EmfWriter e(0, 0, 100, 100);
        e.ExtTextOutW(10, 10, std::string("abc"), 0, {5, 5, 5});
        std::string bytes = e.Finish(false);
        const size_t at = e.LastRecordOffset();
        // At two bytes each, 8193 characters would need 16386 bytes; the record was written for
        // three.
        mfbytes::PutU32(bytes, at + 44, 8193);  // nChars
        std::string offs = e.Finish(false);
        // Both offsets count from the start of the record. They go into a second copy, so the
        // character count there is still the right one.
        mfbytes::PutU32(offs, at + 48, 0xFFFFFFF0u);  // offString
        mfbytes::PutU32(offs, at + 72, 0x7FFFFFFF);   // offDx
        seeds.push_back({"seed_text_count.emf", bytes});
        seeds.push_back({"seed_text_offsets.emf", offs});
    }
    // The header alone, cut short, and with empty bounds.
    seeds.push_back({"seed_header_only.emf", EmfWriter(0, 0, 10, 10).Finish(false)});
    // EMF files are a multiple of 4 bytes long, so half the size plus 3 is odd and the cut falls
    // inside a field, not between records.
    seeds.push_back({"seed_cut.emf", good.substr(0, good.size() / 2 + 3)});
    // Equal corners give a width and height of 0, which a scale computed from the bounds would
    // divide by.
    seeds.push_back({"seed_empty_bounds.emf", EmfWriter(5, 5, 5, 5).Rectangle(0, 0, 4, 4).Finish()});
    return seeds;
}

// Every drawing record the WMF converter reads.
inline WmfWriter WmfSeedDrawing(bool placeable) {
    // At 96 units to the inch, 400 by 300 units measure 300 by 225 points. The plain form has no
    // such header, so the window set below is all that tells its size.
    WmfWriter w = placeable ? WmfWriter::Placeable(0, 0, 400, 300, 96) : WmfWriter::Plain();
    w.SetWindowOrg(0, 0).SetWindowExt(400, 300).SetMapMode(mf::MM_ANISOTROPIC).SetBkMode(mf::OPAQUE);
    // WMF create records carry no slot number: the object takes the lowest free slot. The writer
    // hands it back here for the select and delete calls.
    uint16_t pen = 0, brush = 0, font = 0, palette = 0, hatch = 0;
    w.CreatePenIndirect(mf::PS_SOLID, 3, ColorRef(0, 0, 255), &pen);
    w.CreateBrushIndirect(mf::BS_SOLID, ColorRef(255, 255, 0), 0, &brush);
    w.CreatePalette({ColorRef(1, 2, 3), ColorRef(4, 5, 6)}, &palette);
    w.CreateFontIndirect(-16, "Arial", 700, true, 0, &font);
    w.SelectObject(pen).SelectObject(brush).SelectObject(font).SelectObject(palette);
    w.Rectangle(0, 0, 400, 300).Polygon({{10, 10}, {100, 20}, {60, 70}}).Polyline({{110, 10}, {200, 70}});
    w.Ellipse(210, 10, 300, 70).RoundRect(310, 10, 390, 70, 20, 20).MoveTo(10, 80).LineTo(390, 80);
    // The brush is deleted while it is selected. That frees slot 1, between the pen's 0 and the
    // palette's 2, and the hatch brush takes it over.
    w.DeleteObject(brush).CreateBrushIndirect(mf::BS_HATCHED, ColorRef(255, 0, 0), mf::HS_CROSS, &hatch);
    w.SelectObject(hatch).Rectangle(10, 90, 100, 150);
    // The text has 13 characters; WMF records are made of 16-bit words, so an odd length needs a
    // padding byte before the fields that follow.
    w.SetTextColor(ColorRef(200, 0, 0)).TextOut(10, 160, "TextOut (odd)").ExtTextOut(10, 190, "Ext\\", 0);
    // Seven characters and seven advances; the two must stay in step.
    w.ExtTextOut(10, 220, "clipped", mf::ETO_CLIPPED, {0, 200, 100, 240}, {7, 7, 7, 7, 7, 7, 7});
    const Dib rgb =
        MakeRgbDib(3, 2, {ColorRef(255, 0, 0), 0, ColorRef(0, 0, 255), 0, ColorRef(0, 255, 0), 0});
    const Dib pal = MakeIndexedDib(4, 4, 8, {ColorRef(255, 0, 0), ColorRef(0, 0, 255)},
                                   std::vector<uint8_t>(16, 1), false);
    const Dib mono = MakeIndexedDib(8, 2, 1, {0, ColorRef(255, 255, 255)}, {1, 0, 1, 0, 1, 0, 1, 0});
    w.StretchDib(200, 100, 60, 40, rgb).DibStretchBlt(270, 100, 60, 40, pal).DibBitBlt(340, 100, 8, 2, mono);
    // A destination of 0 by 0 covers an image without any area, where a scale has nothing to work
    // with.
    w.SetDibToDev(200, 150, rgb).StretchDib(250, 150, 0, 0, pal);
    // Four slots are in use at most, so 400 and 500 name no object.
    w.DeleteObject(pen).DeleteObject(400).SelectObject(500).SetPolyFillMode(2);
    return w;
}

inline std::vector<MetafileSeed> WmfSeeds() {
    std::vector<MetafileSeed> seeds;
    const std::string good = WmfSeedDrawing(true).Finish();
    seeds.push_back({"seed_placeable.wmf", good});
    seeds.push_back({"seed_plain.wmf", WmfSeedDrawing(false).Finish()});
    seeds.push_back({"seed_no_eof.wmf", WmfSeedDrawing(false).Finish(false)});
    // WMF sizes count 16-bit words, and the size and function fields alone take 3, so 0 and 2 are
    // too small. Doubling 0xFFFFFFFF to get bytes wraps in 32 bits.
    for (uint32_t size : {0u, 2u, 0xFFFFFFFFu}) {
        WmfWriter w = WmfWriter::Placeable(0, 0, 100, 100);
        w.Rectangle(10, 10, 50, 50)
            .RawSized(mf::META_POLYGON, size, std::string(12, '\x02'))
            .Ellipse(0, 0, 90, 90);
        seeds.push_back({"seed_size_" + std::to_string(size) + ".wmf", w.Finish()});
    }
    {
        // Point counts beyond their record, a text length past the end.
        WmfWriter w = WmfWriter::Plain();
        // As signed 16-bit numbers 65535 is -1 and 40000 is -25536, so these counts cover negative
        // values as well as ones too large.
        w.SetWindowExt(100, 100).PolyCounted(mf::META_POLYGON, 65535, {{1, 1}, {50, 50}});
        w.PolyCounted(mf::META_POLYLINE, 40000, {{1, 1}});
        std::string text;
        // The length stands in front of the text: 9000 characters are promised and 5 follow, with
        // no position after them.
        mfbytes::U16(text, 9000);
        text += "short";
        w.Raw(mf::META_TEXTOUT, text);
        seeds.push_back({"seed_counts.wmf", w.Finish()});
    }
    {
        // Object slots: many objects, deleting and reusing, selecting out of range.
        WmfWriter w = WmfWriter::Placeable(0, 0, 100, 100);
        uint16_t slot = 0;
        for (int i = 0; i < 300; ++i)
            w.CreatePenIndirect(mf::PS_SOLID, int16_t(i % 7), ColorRef(i, 0, 0), &slot);
        // Frees 100 of the 300 slots, 0, 3 and so on up to 297, so the brush created next goes
        // into slot 0, not behind the last pen.
        for (uint16_t i = 0; i < 300; i += 3) w.DeleteObject(i);
        w.CreateBrushIndirect(mf::BS_SOLID, ColorRef(0, 255, 0), 0, &slot)
            .SelectObject(slot)
            .SelectObject(65535);
        w.Rectangle(10, 10, 90, 90);
        seeds.push_back({"seed_slots.wmf", w.Finish()});
    }
    {
        // A bitmap record whose header claims more than the record holds.
        WmfWriter w = WmfWriter::Placeable(0, 0, 100, 100);
        const Dib rgb = MakeRgbDib(2, 2, {0, 0, 0, 0});
        w.StretchDib(0, 0, 50, 50, rgb);
        std::string bytes = w.Finish();
        // The bitmap header starts 28 bytes into the record: 6 for size and function, 4 for the
        // raster operation, 2 for the colour usage and 16 for eight coordinates. Its width follows
        // the 4-byte size field. A row length computed from this width in 32 bits overflows.
        mfbytes::PutU32(bytes, w.LastRecordOffset() + 28 + 4, 0x7FFFFFFF);  // biWidth
        seeds.push_back({"seed_bitmap_claims.wmf", bytes});
    }
    seeds.push_back({"seed_cut.wmf", good.substr(0, good.size() / 2 + 1)});
    // With neither a placeable header nor a window extent, the file says nothing about its size,
    // and a reader has to settle on one by itself.
    seeds.push_back({"seed_plain_without_window.wmf", WmfWriter::Plain().Rectangle(0, 0, 10, 10).Finish()});
    return seeds;
}

}  // namespace testsupport
