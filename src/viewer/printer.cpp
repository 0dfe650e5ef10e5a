/*
 * Answers questions about CUPS printers and turns print settings into CUPS options. Choice lists
 * come from the printer's PPD first and from IPP if that gives nothing, as text with one label per
 * line. Setup values and one device-mode text are kept for the whole process behind a mutex;
 * values stored per printer before a job are read back when its options are built. Options are set
 * by name, so a later source replaces what an earlier one chose.
 */
#include "viewer/printer.h"

#include <cups/cups.h>

#include <charconv>
#include <map>
#include <mutex>

namespace zorva {

namespace {

// Two documents may print on two threads at once, so the stores are
// locked; the mutex is never held across a CUPS call.
struct PrinterStores {
    std::mutex mutex;
    // Hex digits in pairs as accepted by PrnSetDevModeFromHex; empty until the first one is
    // stored.
    std::string devMode;
    // Key: printer name, "|", setting code in decimal; ordered bytewise.
    std::map<std::string, int32_t> setupValues;
};

PrinterStores& Stores() {
    // Never destroyed: a print on another thread may outlive static teardown.
    static PrinterStores* stores = new PrinterStores;
    return *stores;
}

void AppendLine(std::string& list, const std::string& item) {
    if (!list.empty()) list += '\n';
    list += item;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Codes outside the table give null, and PutSetupOption then adds no media option, leaving the
// printer's own default.
const char* MediaName(int32_t code) {
    switch (code) {
        case 1:
            return "na_letter_8.5x11in";
        case 3:
            return "na_ledger_11x17in";
        case 5:
            return "na_legal_8.5x14in";
        case 6:
            return "na_invoice_5.5x8.5in";
        case 7:
            return "na_executive_7.25x10.5in";
        case 8:
            return "iso_a3_297x420mm";
        case 9:
            return "iso_a4_210x297mm";
        case 11:
            return "iso_a5_148x210mm";
        case 13:
            return "jis_b5_182x257mm";
        case 20:
            return "na_number-10_4.125x9.5in";
        case 27:
            return "iso_dl_110x220mm";
        case 28:
            return "iso_c5_162x229mm";
        default:
            return nullptr;
    }
}

const char* SourceName(int32_t code) {
    switch (code) {
        case 1:
            return "top";
        case 2:
            return "bottom";
        case 3:
            return "middle";
        case 4:
            return "manual";
        case 5:
            return "envelope";
        case 7:
            return "auto";
        case 14:
            return "main";
        default:
            return nullptr;
    }
}

// The option(s) one stored setup value produces; nothing for values the
// code does not know.
void PutSetupOption(CupsOptionList& list, int32_t code, int32_t value) {
    switch (code) {
        case 1:
            if (value == 1) PutOpt(list, "orientation-requested", "3");
            if (value == 2) PutOpt(list, "orientation-requested", "4");
            break;
        case 2:
            if (const char* media = MediaName(value)) PutOpt(list, "media", media);
            break;
        case 3:
            // Counts below 1 are dropped rather than sent.
            if (value >= 1) PutOpt(list, "copies", std::to_string(value));
            break;
        case 4:
            if (const char* source = SourceName(value)) PutOpt(list, "media-source", source);
            break;
        // One value carries two meanings by its sign: negative ones choose a quality step, where
        // -2 and -3 share the same one, and positive ones are a resolution, so 600 becomes
        // "600dpi". Zero adds nothing.
        case 5:
            if (value == -1) PutOpt(list, "print-quality", "3");
            if (value == -2 || value == -3) PutOpt(list, "print-quality", "4");
            if (value == -4) PutOpt(list, "print-quality", "5");
            if (value >= 1) PutOpt(list, "printer-resolution", std::to_string(value) + "dpi");
            break;
        case 6:
            if (value == 1) PutOpt(list, "print-color-mode", "monochrome");
            if (value == 2) PutOpt(list, "print-color-mode", "color");
            break;
        case 7:
            if (value == 1) PutOpt(list, "sides", "one-sided");
            if (value == 2) PutOpt(list, "sides", "two-sided-long-edge");
            if (value == 3) PutOpt(list, "sides", "two-sided-short-edge");
            break;
        case 8:
            // Any value but 0 means collated. The choice is sent under both names, and the two
            // must agree.
            if (value == 0) {
                PutOpt(list, "multiple-document-handling", "separate-documents-uncollated-copies");
                PutOpt(list, "collate", "false");
            } else {
                PutOpt(list, "multiple-document-handling", "separate-documents-collated-copies");
                PutOpt(list, "collate", "true");
            }
            break;
        default:
            break;
    }
}

// The setting code of a key's remainder: a whole decimal number, else 0.
int32_t SetupCode(const std::string& rest) {
    // Text after the number, an overflow or an empty remainder all give 0, which the caller's
    // range test drops. This matters for names containing "|": a search for printer "A" also meets
    // the key "A|B|3", whose remainder "B|3" is not a number.
    int32_t code = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    return (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) ? 0 : code;
}

// Frees the looked-up destination on each way out of IppChoices. Copying is disabled because two
// copies would free it twice; dest stays null when the printer is not found.
struct NamedDest {
    cups_dest_t* dest = nullptr;
    explicit NamedDest(const std::string& printer)
        : dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr)) {}
    ~NamedDest() {
        if (dest) cupsFreeDests(1, dest);
    }
    NamedDest(const NamedDest&) = delete;
    NamedDest& operator=(const NamedDest&) = delete;
};

// The IPP route: the printer's supported values of attribute, localised.
std::string IppChoices(const std::string& printer, const char* attribute) {
    NamedDest named(printer);
    if (!named.dest) return "";
    std::string out;
    // The connection attempt gives up after 5000 milliseconds, so a printer that does not answer
    // delays the caller by a limited time and yields an empty list.
    http_t* http =
        cupsConnectDest(named.dest, CUPS_DEST_FLAGS_NONE, 5000, nullptr, nullptr, 0, nullptr, nullptr);
    cups_dinfo_t* info = http ? cupsCopyDestInfo(http, named.dest) : nullptr;
    if (info) {
        const bool media = std::string(attribute) == "media";
        // The attribute belongs to info and is not freed separately; its strings must not be used
        // after cupsFreeDestInfo.
        if (ipp_attribute_t* values = cupsFindDestSupported(http, named.dest, info, attribute)) {
            const int count = ippGetCount(values);
            for (int i = 0; i < count; ++i) {
                const char* value = ippGetString(values, i, nullptr);
                if (!value || !*value) continue;
                const std::string raw(value);
                std::string label;
                if (media) {
                    // These entries state the limits for custom sizes and are not papers one could
                    // pick.
                    if (raw.compare(0, 10, "custom_min") == 0 || raw.compare(0, 10, "custom_max") == 0)
                        continue;
                    cups_size_t size{};
                    if (cupsGetDestMediaByName(http, named.dest, info, value, CUPS_MEDIA_FLAGS_DEFAULT,
                                               &size))
                        label = AsciiFold(
                            cupsLocalizeDestMedia(http, named.dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size));
                }
                // Labels are tried in order: the localised size name for media, then the localised
                // value, then the raw keyword. Folding can leave nothing of a name written wholly
                // outside ASCII, so the last step makes sure each value still has a line.
                if (label.empty())
                    label = AsciiFold(cupsLocalizeDestValue(http, named.dest, info, attribute, value));
                if (label.empty()) label = raw;
                AppendLine(out, label);
            }
        }
        cupsFreeDestInfo(info);
    }
    if (http) httpClose(http);
    return out;
}

}  // namespace

// Keeps one entry per name: a repeated name changes the value in place and keeps its position, so
// the last writer wins.
void PutOpt(CupsOptionList& list, const std::string& name, const std::string& value) {
    for (auto& [n, v] : list)
        if (n == name) {
            v = value;
            return;
        }
    list.emplace_back(name, value);
}

std::string PrnGetPrinterNames() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests(&dests);
    std::string out;
    for (int i = 0; i < count; ++i)
        if (dests[i].name && *dests[i].name) AppendLine(out, dests[i].name);
    cupsFreeDests(count, dests);
    return out;
}

std::string PrnGetDefaultPrinter() {
    const char* name = cupsGetDefault();
    // CUPS returns null when there is no default; callers see that as an empty name.
    return name ? name : "";
}

std::string PrnGetPrinterBins(const std::string& printer) {
    return PrnQueryChoices(printer, "InputSlot", "media-source");
}

// The choices returned are page sizes, as both the PPD keyword and the IPP attribute show.
std::string PrnGetPrinterMediaTypes(const std::string& printer) {
    return PrnQueryChoices(printer, "PageSize", "media");
}

std::string PrnQueryChoices(const std::string& printer, const char* keyword, const char* attribute) {
    if (printer.empty()) return "";
    // The second route opens a connection to the printer, so it is taken only when the PPD has no
    // labels to offer.
    std::string out = PrnPpdChoices(printer, keyword);
    if (!out.empty()) return out;
    return IppChoices(printer, attribute);
}

std::string AsciiFold(const char* text) {
    if (!text) return "";
    const std::string in(text);
    std::string out;
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Reads as 0 at the end of the text, which matches none of the pairs below, so a cut-off
        // character is dropped without reading past the end.
        const unsigned char next = i + 1 < n ? static_cast<unsigned char>(in[i + 1]) : 0;
        if (b == 0xC2 && next == 0xA0) {
            out += ' ';
            i += 2;
            continue;
        }
        if (b == 0xC3 && next == 0x97) {
            out += 'x';
            i += 2;
            continue;
        }
        if (b == 0xE2 && next == 0x80) {
            if (i + 2 >= n) break;
            const unsigned char x = static_cast<unsigned char>(in[i + 2]);
            // The last byte selects among the punctuation sharing this prefix. Those matched by
            // neither test, such as dashes, are skipped with all three bytes.
            if (x == 0x98 || x == 0x99 || x == 0xB2) out += '\'';
            if (x == 0x9C || x == 0x9D || x == 0xB3) out += '"';
            i += 3;
            continue;
        }
        // Anything else outside ASCII goes with its continuation bytes.
        ++i;
        while (i < n && (static_cast<unsigned char>(in[i]) & 0xC0) == 0x80) ++i;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t first = 0, last = out.size();
    while (first < last && blank(out[first])) ++first;
    while (last > first && blank(out[last - 1])) --last;
    return out.substr(first, last - first);
}

bool PrnSetDevModeFromHex(const std::string& text) {
    // Two digits make a byte, so an odd length is refused. On refusal the text stored before stays
    // in place.
    if (text.empty() || text.size() % 2 != 0) return false;
    for (char c : text)
        if (!IsHexDigit(c)) return false;
    PrinterStores& stores = Stores();
    std::lock_guard lock(stores.mutex);
    stores.devMode = text;
    return true;
}

// Checks the digits only: unlike the setter above it accepts an empty text and an odd length.
bool PrnIsHex(const std::string& text) {
    for (char c : text)
        if (!IsHexDigit(c)) return false;
    return true;
}

int32_t PrnGetSetupValue(const std::string& printer, int32_t code) {
    PrinterStores& stores = Stores();
    std::lock_guard lock(stores.mutex);
    const auto found = stores.setupValues.find(printer + "|" + std::to_string(code));
    // A missing entry gives -1, which is also what a stored -1 looks like.
    return found == stores.setupValues.end() ? -1 : found->second;
}

int32_t PrnDevModeStructSize() { return 220; }

bool PrnBuildDevMode(const std::string& text, const std::vector<std::pair<std::string, int32_t>>& settings,
                     std::vector<uint8_t>& out) {
    out.clear();
    const auto nibble = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
        return 0;
    };
    // The text is used only if it covers a whole structure: 220 bytes, so at least 440 digits.
    // Longer texts are decoded in full. The pair "4F" becomes 4 * 16 + 15 = 79, and an unpaired
    // last digit is left out.
    if (text.size() >= 2 * static_cast<size_t>(PrnDevModeStructSize())) {
        out.reserve(text.size() / 2);
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            out.push_back(static_cast<uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
        return true;
    }
    if (settings.empty()) return false;
    // Without a usable text, any settings at all yield a zero-filled block of the structure's
    // size; with neither, the result is false and out stays empty.
    out.assign(static_cast<size_t>(PrnDevModeStructSize()), 0);
    return true;
}

int32_t PrnApplyDevModeToDC(void*) { return 0; }

// One text serves the whole process, so the printer's name makes no difference. It is returned as
// a copy made under the lock.
std::string PrnGetDevModeHex(const std::string&) {
    PrinterStores& stores = Stores();
    std::lock_guard lock(stores.mutex);
    return stores.devMode;
}

std::string PrnNewCustomPrinter(const std::string& name) { return name.empty() ? "" : name + " (Zorva)"; }

// Stores any setting number and value, replacing an earlier one for the same printer. Nothing is
// checked here: PrnBuildCupsOptions passes over codes outside 1 to 8 and values it does not know.
bool PrnSetup(const std::string& printer, int32_t setting, int32_t value) {
    if (printer.empty()) return false;
    PrinterStores& stores = Stores();
    std::lock_guard lock(stores.mutex);
    stores.setupValues[printer + "|" + std::to_string(setting)] = value;
    return true;
}

// The job's own settings go in first and the values stored for the printer second, so the stored
// ones win: a job for 3 copies on a printer with a stored count of 2 asks for 2.
CupsOptionList PrnBuildCupsOptions(const PrnJobSettings& settings, const std::string& destination) {
    CupsOptionList list;
    if (settings.numCopies > 1) PutOpt(list, "copies", std::to_string(settings.numCopies));
    if (settings.duplexMode == 1) PutOpt(list, "sides", "one-sided");
    // The job's numbering differs from the stored setting's: here 2 is the short edge and 3 the
    // long one, in PutSetupOption it is the other way round.
    if (settings.duplexMode == 2) PutOpt(list, "sides", "two-sided-short-edge");
    if (settings.duplexMode == 3) PutOpt(list, "sides", "two-sided-long-edge");
    if (settings.printScaling == 1) PutOpt(list, "print-scaling", "none");
    if (settings.applyPageRanges && settings.pageRanges.size() >= 2) {
        std::string ranges;
        // The list is flat, first and last page in turn, counted from 1. The values 1, 3, 0, 5, 7,
        // 6, 9, 9 give "1-3,9-9": the pair starting at 0 and the reversed one are dropped, as is a
        // last number without a partner.
        for (size_t i = 0; i + 1 < settings.pageRanges.size(); i += 2) {
            const uint32_t first = settings.pageRanges[i], last = settings.pageRanges[i + 1];
            if (first == 0 || last < first) continue;
            if (!ranges.empty()) ranges += ',';
            ranges += std::to_string(first) + "-" + std::to_string(last);
        }
        if (!ranges.empty()) PutOpt(list, "page-ranges", ranges);
    }
    // Only what was stored for this destination: another printer's colour
    // mode or tray means nothing here.
    std::vector<std::pair<int32_t, int32_t>> setup;
    {
        PrinterStores& stores = Stores();
        std::lock_guard lock(stores.mutex);
        const std::string prefix = destination + "|";
        // The keys are sorted, so those with this prefix stand side by side, and the scan starts
        // at the first and stops at the first that differs. They are copied out so the lock is
        // released before the options are built.
        for (auto it = stores.setupValues.lower_bound(prefix);
             it != stores.setupValues.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
            setup.emplace_back(SetupCode(it->first.substr(prefix.size())), it->second);
    }
    // Valid codes are single digits, so the key order is also their numeric order and the
    // resulting list is the same each time.
    for (const auto& [code, value] : setup)
        if (code >= 1 && code <= 8) PutSetupOption(list, code, value);
    return list;
}

int32_t PrnNewInternal(int32_t) { return 0; }

int32_t PrnStatus(int32_t) { return 0; }

}  // namespace zorva
