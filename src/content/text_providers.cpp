/*
 * Builds the two callbacks through which the text interpreter decodes and measures shown bytes for
 * one page. Decoding goes straight to the shared decoder; measuring first resolves the font alias
 * into a Memo and reuses it until another alias is asked for. Widths come back in ems, before font
 * size and spacing are applied.
 */
#include "content/text_providers.h"

#include <memory>
#include <string>

#include "content/imported_fonts.h"
#include "content/shown_text_decode.h"

namespace zorva {

namespace {

// The metrics of the last alias measured; copies of one callback share it.
struct Memo {
    // Differs from an empty alias too, so the first measurement refreshes even when no font was
    // set.
    std::string alias = std::string(1, '\x01');
    int32_t kind = 2;  // 0 imported Type0, 1 simple font with a record, 2 anything else
    int32_t dw = 1000;
    const CidWidthMap* widths = nullptr;
    const FntPub* record = nullptr;
};

void Refresh(TRuzuvAduDoc& doc, int32_t pageIndex, const std::string& alias, Memo& memo) {
    memo = Memo{};
    memo.alias = alias;
    std::string toUnicode;
    if (GetImportCidMetricsH(doc, pageIndex, alias, memo.dw, memo.widths, toUnicode)) {
        memo.kind = 0;
        return;
    }
    memo.record = BuildImportFntPubH(doc, pageIndex, alias);
    if (!memo.record) memo.record = ImportFntPubForPageH(doc, pageIndex, alias);
    // unitsPerEm is the divisor later on, so a record without a positive one isn't used and the
    // alias stays kind 2.
    if (memo.record && memo.record->unitsPerEm > 0) memo.kind = 1;
}

}  // namespace

void BuildTextProvidersH(TRuzuvAduDoc& doc, int32_t pageIndex, DecodeInFontFn* decodeInFont,
                         AdvanceInFontFn* advanceInFont) {
    TRuzuvAduDoc* d = &doc;
    if (decodeInFont) {
        *decodeInFont = [d, pageIndex](const std::string& alias, const std::string& bytes) {
            return DecodeGIDString(*d, alias, bytes, pageIndex);
        };
    }
    if (advanceInFont) {
        auto memo = std::make_shared<Memo>();
        *advanceInFont = [d, pageIndex, memo](const std::string& alias, const std::string& bytes) -> double {
            if (alias != memo->alias) Refresh(*d, pageIndex, alias, *memo);
            if (memo->kind == 1) {
                double sum = 0;
                // The cast keeps bytes from 0x80 up from becoming a negative index where char is
                // signed. Widths 500 and 250 at 1000 units per em give 0.75.
                for (char ch : bytes) sum += memo->record->widths[static_cast<uint8_t>(ch)];
                return bytes.empty() ? 0 : sum / memo->record->unitsPerEm;
            }
            if (memo->kind == 0) {
                double sum = 0;
                // Two bytes make one code, high byte first: 01 02 is 258. A lone last byte adds
                // nothing.
                for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
                    const uint32_t code =
                        (static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]);
                    int32_t w = memo->dw;
                    if (memo->widths) {
                        if (auto it = memo->widths->find(code); it != memo->widths->end()) w = it->second;
                    }
                    sum += w;
                }
                return sum / 1000.0;
            }
            return AdvanceEmForAliasH(*d, alias, bytes);
        };
    }
}

}  // namespace zorva
