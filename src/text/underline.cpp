// The line drawn under text when underlining is on.

#include "document/doc.h"
#include "document/drawing.h"
#include "foundation/content_writer.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

void TextOutput::EmitUnderline(RuzuvAduContent* writer, double x, double y, double width) {
    if (!writer || !(width > 0) || !settings.underlineOn) return;
    const double size = Fonts().fontSize;
    // A width of zero or less means 5 percent of the font size, 0.6 at size 12.
    const double thickness = settings.underlineWidth > 0 ? settings.underlineWidth : 0.05 * size;
    // Only exactly 0 selects the default, 1.2 at size 12. A negative distance is kept and moves
    // the line to a greater y.
    const double distance = settings.underlineDistance != 0 ? settings.underlineDistance : 0.1 * size;
    const UnderlineStyle& style = underlineStyle;
    // Width, colour and dash set below are undone by the restore at the end, so they do not reach
    // what is drawn next.
    writer->WriteSaveGS();
    writer->WriteLineWidth(thickness);
    switch (style.colorMode) {
        case 0:
            writer->WriteStrokeColorRGB(style.rgb[0], style.rgb[1], style.rgb[2]);
            break;
        case 1:
            writer->WriteStrokeColorCMYK(style.cmyk[0], style.cmyk[1], style.cmyk[2], style.cmyk[3]);
            break;
        case 2:
            // Without a Separation space of that colorant the tint becomes grey.
            writer->WriteStrokeColorGray(1 - style.sepTint);
            break;
        default:
            doc_.Part<Drawing>().EmitColorRef(writer, false, doc_.Part<Drawing>().state.fillColorSpace, doc_.Part<Drawing>().state.fillColor);
            break;
    }
    // A custom dash wins over the on/off pair. For the pair, one value above 0 is enough; with
    // neither, no dash is written and the current one applies.
    if (!style.customDash.empty()) {
        writer->WriteLineDash(style.customDash, style.customDashPhase);
    } else if (style.dashOn > 0 || style.dashOff > 0) {
        writer->WriteLineDash({style.dashOn, style.dashOff}, 0);
    }
    writer->WriteMoveTo(x, y - distance);
    writer->WriteLineTo(x + width, y - distance);
    writer->WriteStrokePath();
    writer->WriteRestoreGS();
}

}  // namespace zorva
