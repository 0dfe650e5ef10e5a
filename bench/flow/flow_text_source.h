#pragma once

// The text both flowing-text workloads pour: about 1 MB of accented Latin
// words, chosen by a fixed generator, in paragraphs of about 600 characters
// separated by line feeds.

#include <cstdint>
#include <string>

namespace flowbench {

inline const char* const kWords[] = {
    "été",     "déjà",   "über",    "Straße",  "año",      "señor",   "naïve",   "façade",  "crème",
    "brûlée",  "élève",  "forêt",   "garçon",  "smørrebrød", "Ærø",   "Łódź",    "żółw",    "příliš",
    "žluťoučký", "kůň",  "úpěl",    "ďábelské", "ódy",     "ça",      "où",      "là",      "Göteborg",
    "Müller",  "Bäckerei", "mañana", "corazón", "acción",  "São",     "Paulo",   "coração", "não",
    "città",   "perché", "più",     "the",      "and",     "of",      "in",      "à",
    "Ångström", "fjärd", "Ísland",  "Þórr",    "ðæt",      "œuvre",   "cœur",    "Čapek",   "Šťastný",
};

// UTF-8 text of at least `bytes` bytes.
inline std::string AccentedText(size_t bytes = 1000000) {
    std::string text;
    std::string paragraph;
    uint32_t state = 12345;
    const size_t count = sizeof kWords / sizeof kWords[0];
    while (text.size() < bytes) {
        state = state * 1103515245u + 12345u;
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += kWords[(state >> 16) % count];
        if (paragraph.size() >= 600) {
            text += paragraph;
            text += '\n';
            paragraph.clear();
        }
    }
    return text;
}

// The frame: A4 pages, 495 x 742 points with its top-left corner 50 points
// from the left and top edges; 10-point DejaVu Sans, one line every 10 points.
inline constexpr double kPageWidth = 595.0;
inline constexpr double kPageHeight = 842.0;
inline constexpr double kFrameX = 50.0;
inline constexpr double kFrameTop = 792.0;  // from the page bottom
inline constexpr double kFrameWidth = 495.0;
inline constexpr double kFrameHeight = 742.0;
inline constexpr double kFontSize = 10.0;
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace flowbench
