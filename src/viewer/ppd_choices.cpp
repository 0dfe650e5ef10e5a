// The PPD route of the printer queries. CUPS marks its PPD calls as
// deprecated; this unit alone is compiled with that warning off, since a
// queue's PPD is still where its trays and paper sizes have display texts.

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include "viewer/printer.h"

namespace zorva {

std::string PrnPpdChoices(const std::string& printer, const char* keyword) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    const std::string name = dest && dest->name ? dest->name : printer;
    std::string out;
    if (const char* path = cupsGetPPD(name.c_str())) {
        // The path lives in a per-thread buffer; keep it before other calls.
        const std::string ppdPath(path);
        if (ppd_file_t* ppd = ppdOpenFile(ppdPath.c_str())) {
            if (ppd_option_t* option = ppdFindOption(ppd, keyword)) {
                for (int i = 0; i < option->num_choices; ++i) {
                    const ppd_choice_t& choice = option->choices[i];
                    const char* label = choice.text[0] ? choice.text : choice.choice;
                    if (!*label) continue;
                    if (!out.empty()) out += '\n';
                    out += label;
                }
            }
            ppdClose(ppd);
        }
        unlink(ppdPath.c_str());
    }
    if (dest) cupsFreeDests(1, dest);
    return out;
}

}  // namespace zorva
