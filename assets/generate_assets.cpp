// Draws the program's own artwork: the background "NETARENA.PCX", the font sheets
// "NETFONT1.PCX" (big) and "NETFONT2.PCX" (small) and their descriptions "NETFONT1.txt"
// and "NETFONT2.txt", in the formats the program reads; and, when asked, the Windows
// program's icon "wisp.ico", drawn from the same picture and font.
//
// Usage: wisp_generate_assets <output folder> [<icon file>]

#include "gamedata/PCXImage.h"
#include "platform/Bytes.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace wisp;

namespace {

// ---------------------------------------------------------------------------------------
// Glyph designs. '#' is ink, anything else is background; an empty row is blank. Every
// glyph gets one blank column on its right, so glyphs set side by side never touch.

struct GlyphDesign {
    char32_t character;
    std::vector<std::string> rows; // from the top; missing rows are blank
};

// Where a font's letters stand, in glyph rows from the top.
struct FontMetrics {
    int capitalRows; // capitals fill rows 0 .. capitalRows-1, which is also the baseline
    int lowerTop;    // the first row of a lower-case letter without ascender
};

// The marks that Latin-1 letters add to a plain letter.
enum class Mark { GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIAERESIS, RING, CEDILLA };

// A letter drawn as a plain letter of the font with a mark.
struct MarkedLetter {
    char32_t character;
    char base;
    Mark mark;
};

// The accented letters of Latin-1. Their designs are made from the plain letter's design
// (the same in both fonts): see markedDesign.
const std::vector<MarkedLetter> latin1Marked = {
    {U'\u00C0', 'A', Mark::GRAVE},      {U'\u00C1', 'A', Mark::ACUTE},
    {U'\u00C2', 'A', Mark::CIRCUMFLEX}, {U'\u00C3', 'A', Mark::TILDE},
    {U'\u00C4', 'A', Mark::DIAERESIS},  {U'\u00C7', 'C', Mark::CEDILLA},
    {U'\u00C8', 'E', Mark::GRAVE},      {U'\u00C9', 'E', Mark::ACUTE},
    {U'\u00CA', 'E', Mark::CIRCUMFLEX}, {U'\u00CB', 'E', Mark::DIAERESIS},
    {U'\u00CC', 'I', Mark::GRAVE},      {U'\u00CD', 'I', Mark::ACUTE},
    {U'\u00CE', 'I', Mark::CIRCUMFLEX}, {U'\u00CF', 'I', Mark::DIAERESIS},
    {U'\u00D1', 'N', Mark::TILDE},      {U'\u00D2', 'O', Mark::GRAVE},
    {U'\u00D3', 'O', Mark::ACUTE},      {U'\u00D4', 'O', Mark::CIRCUMFLEX},
    {U'\u00D5', 'O', Mark::TILDE},      {U'\u00D6', 'O', Mark::DIAERESIS},
    {U'\u00D9', 'U', Mark::GRAVE},      {U'\u00DA', 'U', Mark::ACUTE},
    {U'\u00DD', 'Y', Mark::ACUTE},      {U'\u00E0', 'a', Mark::GRAVE},
    {U'\u00E1', 'a', Mark::ACUTE},      {U'\u00E2', 'a', Mark::CIRCUMFLEX},
    {U'\u00E3', 'a', Mark::TILDE},      {U'\u00E4', 'a', Mark::DIAERESIS},
    {U'\u00E5', 'a', Mark::RING},       {U'\u00E7', 'c', Mark::CEDILLA},
    {U'\u00E8', 'e', Mark::GRAVE},      {U'\u00E9', 'e', Mark::ACUTE},
    {U'\u00EA', 'e', Mark::CIRCUMFLEX}, {U'\u00EB', 'e', Mark::DIAERESIS},
    {U'\u00F1', 'n', Mark::TILDE},      {U'\u00F2', 'o', Mark::GRAVE},
    {U'\u00F3', 'o', Mark::ACUTE},      {U'\u00F4', 'o', Mark::CIRCUMFLEX},
    {U'\u00F5', 'o', Mark::TILDE},      {U'\u00F6', 'o', Mark::DIAERESIS},
    {U'\u00F9', 'u', Mark::GRAVE},      {U'\u00FA', 'u', Mark::ACUTE},
    {U'\u00FB', 'u', Mark::CIRCUMFLEX}, {U'\u00FC', 'u', Mark::DIAERESIS},
    {U'\u00FD', 'y', Mark::ACUTE},      {U'\u00FF', 'y', Mark::DIAERESIS},
};

// Ink columns of a mark over a letter `w` columns wide, one list per mark row from the top.
// Over lower-case letters of the big font a mark has two rows, so that grave and acute
// slant; elsewhere one row, the marks told apart by where their ink stands.
std::vector<std::vector<int>> markColumns(Mark mark, int w, bool twoRows) {
    const int grave = std::max(0, (w - 2) / 2);
    const int acute = w - 1 - grave;
    std::vector<int> inner;
    for (int x = 1; x <= w - 2; ++x) {
        inner.push_back(x);
    }
    if (inner.empty()) {
        inner.push_back(0);
    }
    std::vector<int> all;
    for (int x = 0; x < w; ++x) {
        all.push_back(x);
    }
    if (!twoRows) {
        switch (mark) {
        case Mark::GRAVE:
            return {{grave}};
        case Mark::ACUTE:
            return {{acute}};
        case Mark::CIRCUMFLEX:
            return {inner};
        case Mark::RING:
            return {{grave, std::min(grave + 1, w - 1)}};
        case Mark::TILDE:
            return {all};
        case Mark::DIAERESIS:
            return {{0, w - 1}};
        case Mark::CEDILLA:
            break;
        }
        return {};
    }
    switch (mark) {
    case Mark::GRAVE:
        return {{grave}, {std::min(grave + 1, w - 1)}};
    case Mark::ACUTE:
        return {{acute}, {std::max(acute - 1, 0)}};
    case Mark::CIRCUMFLEX:
        // Two rows of it would make o into 8: a blank row keeps it apart instead.
        return {inner, {}};
    case Mark::RING:
        return {inner, inner};
    case Mark::TILDE: {
        std::vector<int> top, bottom;
        for (int x = 0; x < w; ++x) {
            ((x % 2 == 1) ? top : bottom).push_back(x);
        }
        return {top, bottom};
    }
    case Mark::DIAERESIS:
        return {{0, w - 1}, {}};
    case Mark::CEDILLA:
        break;
    }
    return {};
}

std::string inkRow(int w, const std::vector<int>& columns) {
    std::string row(static_cast<size_t>(w), '.');
    for (int x : columns) {
        row[static_cast<size_t>(x)] = '#';
    }
    return row;
}

// A capital with a mark above: the letter loses one of two equal neighbouring rows (or
// its middle row) so that the mark fits above it within the capital height.
std::vector<std::string> shortened(std::vector<std::string> rows) {
    const size_t middle = rows.size() / 2;
    for (size_t d = 0; d < rows.size(); ++d) {
        for (size_t i : {middle + d, middle - d}) {
            if (i >= 1 && i < rows.size() && rows[i] == rows[i - 1]) {
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
                return rows;
            }
        }
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(middle));
    return rows;
}

GlyphDesign markedDesign(const MarkedLetter& letter, const std::vector<GlyphDesign>& designs,
                         const FontMetrics& metrics, bool twoRowMarks) {
    auto base = std::find_if(designs.begin(), designs.end(), [&](const GlyphDesign& d) {
        return d.character == static_cast<char32_t>(letter.base);
    });
    if (base == designs.end()) {
        throw std::logic_error("no plain letter for a marked one");
    }
    std::vector<std::string> rows = base->rows;
    const int w = static_cast<int>(rows.front().size());
    rows.resize(std::max<size_t>(rows.size(), static_cast<size_t>(metrics.capitalRows)), "");
    const bool capital = letter.base >= 'A' && letter.base <= 'Z';
    if (letter.mark == Mark::CEDILLA) {
        rows.resize(static_cast<size_t>(metrics.capitalRows) + 2, "");
        const int centre = (w - 1) / 2;
        rows[static_cast<size_t>(metrics.capitalRows)] = inkRow(w, {centre});
        rows[static_cast<size_t>(metrics.capitalRows) + 1] = inkRow(w, {std::max(centre - 1, 0)});
        return {letter.character, rows};
    }
    if (capital) {
        std::vector<std::string> letterRows(rows.begin(), rows.begin() + metrics.capitalRows);
        std::vector<std::string> result = {inkRow(w, markColumns(letter.mark, w, false).front())};
        for (const std::string& r : shortened(letterRows)) {
            result.push_back(r);
        }
        for (size_t i = static_cast<size_t>(metrics.capitalRows); i < rows.size(); ++i) {
            result.push_back(rows[i]);
        }
        return {letter.character, result};
    }
    const auto mark = markColumns(letter.mark, w, twoRowMarks);
    if (!twoRowMarks) {
        // One row above the letter: the letter gives up a row, so that a blank row keeps
        // the mark apart from it (dots over u would otherwise merge into its stems).
        const auto first = rows.begin() + metrics.lowerTop;
        const auto last = rows.begin() + metrics.capitalRows;
        std::vector<std::string> letterRows = shortened(std::vector<std::string>(first, last));
        letterRows.insert(letterRows.begin(), std::string());
        std::copy(letterRows.begin(), letterRows.end(), first);
    }
    const int top = metrics.lowerTop - static_cast<int>(mark.size());
    for (size_t i = 0; i < mark.size(); ++i) {
        rows[static_cast<size_t>(top) + i] = inkRow(w, mark[i]);
    }
    return {letter.character, rows};
}

// The font's designs with the marked letters of Latin-1 added.
std::vector<GlyphDesign> withMarkedLetters(std::vector<GlyphDesign> designs, const FontMetrics& metrics,
                                           bool twoRowMarks) {
    const std::vector<GlyphDesign> plain = designs;
    for (const MarkedLetter& letter : latin1Marked) {
        designs.push_back(markedDesign(letter, plain, metrics, twoRowMarks));
    }
    return designs;
}

// Big font: 8 rows. Capitals and digits fill rows 0-5, lower case 2-5, descenders 6-7.
const std::vector<GlyphDesign> bigDesigns = {
    {' ', {"..", "", "", "", "", "", "", ""}},
    {'!', {"#", "#", "#", "#", "", "#"}},
    {'"', {"#.#", "#.#"}},
    {'#', {".#.#.", "#####", ".#.#.", "#####", ".#.#."}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'%', {"##..#", "##.#.", "..#..", ".#...", "#..##", "...##"}},
    {'&', {".##..", "#..#.", ".##..", "#..##", "#..#.", ".##.#"}},
    {'\'', {"#", "#"}},
    {'(', {".#", "#.", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", ".#", "#."}},
    {'*', {"...", "#.#", ".#.", "#.#"}},
    {'+', {"...", "...", ".#.", "###", ".#."}},
    {',', {"..", "", "", "", "", ".#", "#."}},
    {'-', {"...", "", "", "###"}},
    {'.', {".", "", "", "", "", "#"}},
    {'/', {"..#", "..#", ".#.", ".#.", "#..", "#.."}},
    {'0', {".##.", "#..#", "#.##", "##.#", "#..#", ".##."}},
    {'1', {"..#.", ".##.", "..#.", "..#.", "..#.", ".###"}},
    {'2', {".##.", "#..#", "...#", "..#.", ".#..", "####"}},
    {'3', {"###.", "...#", ".##.", "...#", "...#", "###."}},
    {'4', {"#..#", "#..#", "####", "...#", "...#", "...#"}},
    {'5', {"####", "#...", "###.", "...#", "...#", "###."}},
    {'6', {".##.", "#...", "###.", "#..#", "#..#", ".##."}},
    {'7', {"####", "...#", "..#.", ".#..", ".#..", ".#.."}},
    {'8', {".##.", "#..#", ".##.", "#..#", "#..#", ".##."}},
    {'9', {".##.", "#..#", "#..#", ".###", "...#", ".##."}},
    {':', {".", "", "#", "", "", "#"}},
    {';', {"..", "", ".#", "", "", ".#", "#."}},
    {'<', {"...", "..#", ".#.", "#..", ".#.", "..#"}},
    {'=', {"...", "", "###", "", "###"}},
    {'>', {"...", "#..", ".#.", "..#", ".#.", "#.."}},
    {'?', {".##.", "#..#", "..#.", ".#..", "", ".#.."}},
    {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###."}},
    {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#"}},
    {'B', {"###.", "#..#", "###.", "#..#", "#..#", "###."}},
    {'C', {".##.", "#..#", "#...", "#...", "#..#", ".##."}},
    {'D', {"###.", "#..#", "#..#", "#..#", "#..#", "###."}},
    {'E', {"####", "#...", "###.", "#...", "#...", "####"}},
    {'F', {"####", "#...", "###.", "#...", "#...", "#..."}},
    {'G', {".##.", "#..#", "#...", "#.##", "#..#", ".###"}},
    {'H', {"#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'J', {"...#", "...#", "...#", "...#", "#..#", ".##."}},
    {'K', {"#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"}},
    {'L', {"#...", "#...", "#...", "#...", "#...", "####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#", "#..#"}},
    {'O', {".##.", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'P', {"###.", "#..#", "#..#", "###.", "#...", "#..."}},
    {'Q', {".##.", "#..#", "#..#", "#..#", "#.#.", ".#.#"}},
    {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#"}},
    {'S', {".###", "#...", ".##.", "...#", "...#", "###."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'V', {"#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", ".#.#.", "..#..", "..#..", ".#.#.", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."}},
    {'Z', {"####", "...#", "..#.", ".#..", "#...", "####"}},
    {'[', {"##", "#.", "#.", "#.", "#.", "##"}},
    {'\\', {"#..", "#..", ".#.", ".#.", "..#", "..#"}},
    {']', {"##", ".#", ".#", ".#", ".#", "##"}},
    {'^', {".#.", "#.#"}},
    {'_', {"....", "", "", "", "", "", "####"}},
    {'`', {"#.", ".#"}},
    {'a', {"....", "", ".###", "#..#", "#..#", ".###"}},
    {'b', {"#...", "#...", "###.", "#..#", "#..#", "###."}},
    {'c', {"....", "", ".###", "#...", "#...", ".###"}},
    {'d', {"...#", "...#", ".###", "#..#", "#..#", ".###"}},
    {'e', {"....", "", ".##.", "####", "#...", ".###"}},
    {'f', {".##", "#..", "###", "#..", "#..", "#.."}},
    {'g', {"....", "", ".###", "#..#", "#..#", ".###", "...#", ".##."}},
    {'h', {"#...", "#...", "###.", "#..#", "#..#", "#..#"}},
    {'i', {"#", "", "#", "#", "#", "#"}},
    {'j', {".#", "", ".#", ".#", ".#", ".#", ".#", "#."}},
    {'k', {"#...", "#...", "#.#.", "##..", "#.#.", "#..#"}},
    {'l', {"#", "#", "#", "#", "#", "#"}},
    {'m', {".....", "", "####.", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {"....", "", "###.", "#..#", "#..#", "#..#"}},
    {'o', {"....", "", ".##.", "#..#", "#..#", ".##."}},
    {'p', {"....", "", "###.", "#..#", "#..#", "###.", "#...", "#..."}},
    {'q', {"....", "", ".###", "#..#", "#..#", ".###", "...#", "...#"}},
    {'r', {"...", "", "#.#", "##.", "#..", "#.."}},
    {'s', {"....", "", ".###", "##..", "..##", "###."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", "..#"}},
    {'u', {"....", "", "#..#", "#..#", "#..#", ".###"}},
    {'v', {"...", "", "#.#", "#.#", "#.#", ".#."}},
    {'w', {".....", "", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'x', {"....", "", "#..#", ".##.", ".##.", "#..#"}},
    {'y', {"....", "", "#..#", "#..#", "#..#", ".###", "...#", ".##."}},
    {'z', {"....", "", "####", "..#.", ".#..", "####"}},
    {'{', {"..#", ".#.", "##.", ".#.", ".#.", "..#"}},
    {'|', {"#", "#", "#", "#", "#", "#", "#"}},
    {'}', {"#..", ".#.", ".##", ".#.", ".#.", "#.."}},
    {'~', {"....", "", "##.#", "#.##"}},
    // Letters of Latin-1 that are more than a plain letter with a mark.
    {U'\u00C5', {".##.", "#..#", ".##.", "#..#", "####", "#..#"}},                 // A with ring
    {U'\u00C6', {".####", "#.#..", "#.###", "###..", "#.#..", "#.###"}},           // AE
    {U'\u00D0', {".###.", ".#..#", "###.#", ".#..#", ".#..#", ".###."}},           // Eth
    {U'\u00D8', {".###", "#.##", "#.##", "##.#", "##.#", "###."}},                 // O with stroke
    {U'\u00DB', {".##.", "....", "#..#", "#..#", "#..#", ".##."}},                 // U with circumflex
    {U'\u00DC', {"#..#", "....", "#..#", "#..#", "#..#", ".##."}},                 // U with diaeresis
    {U'\u00DE', {"#...", "###.", "#..#", "#..#", "###.", "#..."}},                 // Thorn
    {U'\u00DF', {".##.", "#..#", "#.#.", "#..#", "#..#", "#.#."}},                 // sharp s
    {U'\u00E6', {".....", "", "##.#.", "..###", "####.", "##.##"}},                // ae
    {U'\u00EC', {"#.", ".#", "", ".#", ".#", ".#"}},                               // i grave
    {U'\u00ED', {".#", "#.", "", "#.", "#.", "#."}},                               // i acute
    {U'\u00EE', {".#.", "#.#", "", ".#.", ".#.", ".#."}},                          // i circumflex
    {U'\u00EF', {"#.#", "", "", ".#.", ".#.", ".#."}},                             // i diaeresis
    {U'\u00F0', {".##.", "..#.", ".###", "#..#", "#..#", ".##."}},                 // eth
    {U'\u00F8', {"....", "", ".###", "#.##", "##.#", "###."}},                     // o with stroke
    {U'\u00FE', {"#...", "#...", "###.", "#..#", "#..#", "###.", "#...", "#..."}}, // thorn
    // The arrows of the training panel's inputs, as tall as the capitals.
    {U'\u2190', {"..#...", ".#....", "######", ".#....", "..#..."}},     // left
    {U'\u2191', {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#.."}}, // up
    {U'\u2192', {"...#..", "....#.", "######", "....#.", "...#.."}},     // right
    {U'\u2193', {"..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."}}, // down
};

// Small font: 7 rows. Capitals and digits fill rows 0-4, lower case 1-4, descenders 5-6.
const std::vector<GlyphDesign> smallDesigns = {
    {' ', {"..", "", "", "", "", "", ""}},
    {'!', {"#", "#", "#", "", "#"}},
    {'"', {"#.#", "#.#"}},
    {'#', {".#.#.", "#####", ".#.#.", "#####", ".#.#."}},
    {'$', {".##", "##.", ".#.", ".##", "##."}},
    {'%', {"#.#", "..#", ".#.", "#..", "#.#"}},
    {'&', {".#..", "#.#.", ".#..", "#.#.", ".#.#"}},
    {'\'', {"#", "#"}},
    {'(', {".#", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", "#."}},
    {'*', {"...", "#.#", ".#.", "#.#"}},
    {'+', {"...", ".#.", "###", ".#."}},
    {',', {"..", "", "", "", ".#", "#."}},
    {'-', {"...", "", "###"}},
    {'.', {".", "", "", "", "#"}},
    {'/', {"..#", "..#", ".#.", "#..", "#.."}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}},
    {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "##.", "#.#", ".#."}},
    {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {".#.", "#.#", ".#.", "#.#", ".#."}},
    {'9', {".#.", "#.#", ".##", "..#", "##."}},
    {':', {".", "", "#", "", "#"}},
    {';', {"..", "", ".#", "", ".#", "#."}},
    {'<', {"..#", ".#.", "#..", ".#.", "..#"}},
    {'=', {"...", "###", "", "###"}},
    {'>', {"#..", ".#.", "..#", ".#.", "#.."}},
    {'?', {"##.", "..#", ".#.", "", ".#."}},
    {'@', {".##.", "#.##", "#.##", "#...", ".##."}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},
    {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}},
    {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'[', {"##", "#.", "#.", "#.", "##"}},
    {'\\', {"#..", "#..", ".#.", "..#", "..#"}},
    {']', {"##", ".#", ".#", ".#", "##"}},
    {'^', {".#.", "#.#"}},
    {'_', {"...", "", "", "", "", "###"}},
    {'`', {"#.", ".#"}},
    {'a', {"...", ".##", "#.#", "#.#", ".##"}},
    {'b', {"#..", "##.", "#.#", "#.#", "##."}},
    {'c', {"...", ".##", "#..", "#..", ".##"}},
    {'d', {"..#", ".##", "#.#", "#.#", ".##"}},
    {'e', {"...", ".#.", "###", "#..", ".##"}},
    {'f', {".##", ".#.", "###", ".#.", ".#."}},
    {'g', {"...", ".##", "#.#", "#.#", ".##", "..#", "##."}},
    {'h', {"#..", "##.", "#.#", "#.#", "#.#"}},
    {'i', {"#", "", "#", "#", "#"}},
    {'j', {".#", "", ".#", ".#", ".#", ".#", "#."}},
    {'k', {"#..", "#..", "#.#", "##.", "#.#"}},
    {'l', {"#.", "#.", "#.", "#.", ".#"}},
    {'m', {".....", "####.", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {"...", "##.", "#.#", "#.#", "#.#"}},
    {'o', {"...", ".#.", "#.#", "#.#", ".#."}},
    {'p', {"...", "##.", "#.#", "#.#", "##.", "#..", "#.."}},
    {'q', {"...", ".##", "#.#", "#.#", ".##", "..#", "..#"}},
    {'r', {"...", "#.#", "##.", "#..", "#.."}},
    {'s', {"...", ".##", "#..", "..#", "##."}},
    {'t', {".#.", "###", ".#.", ".#.", "..#"}},
    {'u', {"...", "#.#", "#.#", "#.#", ".##"}},
    {'v', {"...", "#.#", "#.#", "#.#", ".#."}},
    {'w', {".....", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'x', {"...", "#.#", ".#.", ".#.", "#.#"}},
    {'y', {"...", "#.#", "#.#", "#.#", ".##", "..#", "##."}},
    {'z', {"...", "###", ".#.", "#..", "###"}},
    {'{', {".##", ".#.", "##.", ".#.", ".##"}},
    {'|', {"#", "#", "#", "#", "#", "#"}},
    {'}', {"##.", ".#.", ".##", ".#.", "##."}},
    {'~', {"....", "##.#", "#.##"}},
    // Letters of Latin-1 that are more than a plain letter with a mark.
    {U'\u00C5', {".#.", "#.#", ".#.", "###", "#.#"}},               // A with ring
    {U'\u00C6', {".###", "#.#.", "####", "#.#.", "#.##"}},          // AE
    {U'\u00D0', {".##.", ".#.#", "##.#", ".#.#", ".##."}},          // Eth
    {U'\u00D8', {".##", "#.#", "###", "#.#", "##."}},               // O with stroke
    {U'\u00DB', {".#.", "...", "#.#", "#.#", "###"}},               // U with circumflex
    {U'\u00DC', {"#.#", "...", "#.#", "#.#", "###"}},               // U with diaeresis
    {U'\u00DE', {"#..", "##.", "#.#", "##.", "#.."}},               // Thorn
    {U'\u00DF', {".#.", "#.#", "##.", "#.#", "##."}},               // sharp s
    {U'\u00E6', {"....", ".###", "#.##", "##..", ".###"}},          // ae
    {U'\u00EC', {"#.", "", ".#", ".#", ".#"}},                      // i grave
    {U'\u00ED', {".#", "", "#.", "#.", "#."}},                      // i acute
    {U'\u00EE', {"###", "", ".#.", ".#.", ".#."}},                  // i circumflex
    {U'\u00EF', {"#.#", "", ".#.", ".#.", ".#."}},                  // i diaeresis
    {U'\u00F0', {".##", "..#", ".##", "#.#", ".#."}},               // eth
    {U'\u00F8', {"...", ".##", "###", "#.#", "##."}},               // o with stroke
    {U'\u00FE', {"#..", "##.", "#.#", "#.#", "##.", "#..", "#.."}}, // thorn
    // The arrows of the training panel's inputs, as tall as the capitals.
    {U'\u2190', {"..#..", ".#...", "#####", ".#...", "..#.."}}, // left
    {U'\u2191', {"..#..", ".###.", "#.#.#", "..#..", "..#.."}}, // up
    {U'\u2192', {"..#..", "...#.", "#####", "...#.", "..#.."}}, // right
    {U'\u2193', {"..#..", "..#..", "#.#.#", ".###.", "..#.."}}, // down
};

// ---------------------------------------------------------------------------------------
// Pictures.

struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> pixels;
    PCXImage::Palette palette{};

    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

    void set(int x, int y, uint8_t index) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<size_t>(y) * width + x] = index;
        }
    }
    uint8_t get(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void colour(int index, int r, int g, int b) {
        palette[3 * index] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        palette[3 * index + 1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
        palette[3 * index + 2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }
    // Entries first..first+count-1 run from colour a to colour b.
    void ramp(int first, int count, std::array<int, 3> a, std::array<int, 3> b) {
        for (int i = 0; i < count; ++i) {
            double t = count == 1 ? 1.0 : static_cast<double>(i) / (count - 1);
            colour(first + i, static_cast<int>(std::lround(a[0] + (b[0] - a[0]) * t)),
                   static_cast<int>(std::lround(a[1] + (b[1] - a[1]) * t)),
                   static_cast<int>(std::lround(a[2] + (b[2] - a[2]) * t)));
        }
    }
    PCXImage image() const { return PCXImage(pixels, palette, width, height); }
};

// The background's palette carries the menu colours: the big font's entries 9-15 and the
// small font's seven-step shades 33-39, 41-47, 49-55 and 57-63. The picture itself is
// drawn only with entries from 64 up.
void menuColours(Canvas& c) {
    c.ramp(1, 7, {40, 40, 48}, {255, 255, 255});
    c.colour(8, 96, 96, 104);
    c.colour(9, 6, 4, 12);       // shadow
    c.colour(10, 200, 204, 220); // normal
    c.colour(11, 255, 214, 90);  // highlight, first phase
    c.colour(12, 255, 146, 40);  // highlight, second phase
    c.colour(13, 128, 128, 136);
    c.colour(14, 220, 44, 36);                       // red
    c.colour(15, 255, 128, 112);                     // lighter red
    c.ramp(33, 7, {124, 22, 18}, {255, 112, 92});    // red
    c.ramp(41, 7, {112, 88, 56}, {240, 210, 156});   // sand
    c.ramp(49, 7, {132, 112, 16}, {255, 242, 112});  // yellow
    c.ramp(57, 7, {100, 104, 116}, {234, 238, 246}); // grey
}

// Picture entries.
constexpr int skyFirst = 64; // 64 steps, top of the sky to the horizon glow
constexpr int skyCount = 64;
constexpr int floorFirst = 128; // 32 steps, far to near
constexpr int floorCount = 32;
constexpr int gridFirst = 160; // 32 steps, faint to bright
constexpr int gridCount = 32;
constexpr int cityFirst = 192;   // 8 steps of building silhouettes
constexpr int windowFirst = 200; // 8 steps of lit windows
constexpr int starFirst = 208;   // 8 steps of star brightness
constexpr int moonFirst = 216;   // 24 steps, shadowed to lit
constexpr int moonCount = 24;
constexpr int pylonFirst = 240; // 8 steps of pylon metal
constexpr int lightFirst = 248; // 8 steps of beacon glow

// A small deterministic random number source, so that every build draws the same picture.
struct Random {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

PCXImage drawBackground() {
    constexpr int width = 320;
    constexpr int height = 200;
    constexpr int horizon = 124;
    Canvas c(width, height);
    menuColours(c);

    c.ramp(skyFirst, 40, {4, 4, 16}, {26, 14, 48});
    c.ramp(skyFirst + 40, 16, {30, 16, 54}, {82, 26, 72});
    c.ramp(skyFirst + 56, 8, {96, 32, 74}, {168, 70, 72});
    c.ramp(floorFirst, floorCount, {22, 12, 36}, {4, 3, 8});
    c.ramp(gridFirst, gridCount, {14, 9, 24}, {112, 52, 140});
    c.ramp(cityFirst, 8, {6, 4, 12}, {22, 14, 36});
    c.ramp(windowFirst, 8, {60, 40, 30}, {250, 190, 110});
    c.ramp(starFirst, 8, {40, 40, 70}, {230, 230, 255});
    c.ramp(moonFirst, moonCount, {24, 16, 44}, {196, 170, 210});
    c.ramp(pylonFirst, 8, {8, 6, 14}, {64, 54, 88});
    c.ramp(lightFirst, 8, {80, 20, 20}, {255, 120, 80});

    // Sky: dark at the top, warming towards a glow on the horizon; an ordered dither
    // smooths the steps.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < horizon; ++y) {
        double t = static_cast<double>(y) / (horizon - 1);
        double shade = std::pow(t, 1.8) * (skyCount - 1);
        for (int x = 0; x < width; ++x) {
            int step = static_cast<int>(shade);
            if ((shade - step) * 16 > bayer[y % 4][x % 4]) {
                ++step;
            }
            c.set(x, y, static_cast<uint8_t>(skyFirst + std::min(step, skyCount - 1)));
        }
    }

    // Stars, fewer and fainter towards the horizon.
    Random random{0x2097u};
    for (int i = 0; i < 140; ++i) {
        int x = random.below(width);
        int y = random.below(horizon - 30);
        int brightness = std::max(0, 7 - y / 14 - random.below(4));
        c.set(x, y, static_cast<uint8_t>(starFirst + brightness));
    }

    // A large planet low in the sky, lit from the upper left.
    const double cx = 238, cy = 50, radius = 30;
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < width; ++x) {
            double dx = (x - cx) / radius;
            double dy = (y - cy) / radius;
            double d2 = dx * dx + dy * dy;
            if (d2 > 1.0) {
                continue;
            }
            double nz = std::sqrt(1.0 - d2);
            double light = std::clamp(-0.55 * dx - 0.45 * dy + 0.7 * nz, 0.0, 1.0);
            double band = 0.08 * std::sin((dy * 9.0) + dx * 1.5);
            double shade = std::clamp(light * 0.9 + band, 0.0, 1.0) * (moonCount - 1);
            int step = static_cast<int>(shade);
            if ((shade - step) * 16 > bayer[y % 4][x % 4]) {
                ++step;
            }
            c.set(x, y, static_cast<uint8_t>(moonFirst + std::min(step, moonCount - 1)));
        }
    }

    // A city skyline standing on the horizon, two layers, with a few lit windows.
    for (int layer = 0; layer < 2; ++layer) {
        int x = -random.below(10);
        while (x < width) {
            int w = 8 + random.below(layer == 0 ? 18 : 12);
            int h = (layer == 0 ? 14 : 6) + random.below(layer == 0 ? 26 : 14);
            uint8_t body = static_cast<uint8_t>(cityFirst + (layer == 0 ? 2 : 0) + random.below(2));
            for (int yy = horizon - h; yy < horizon; ++yy) {
                for (int xx = x; xx < x + w; ++xx) {
                    c.set(xx, yy, body);
                }
            }
            if (layer == 0 && random.below(3) == 0) { // antenna
                for (int yy = horizon - h - 6; yy < horizon - h; ++yy) {
                    c.set(x + w / 2, yy, body);
                }
                c.set(x + w / 2, horizon - h - 7, static_cast<uint8_t>(lightFirst + 7));
            }
            if (layer == 1) {
                for (int yy = horizon - h + 2; yy < horizon - 2; yy += 3) {
                    for (int xx = x + 2; xx < x + w - 2; xx += 3) {
                        if (random.below(5) == 0) {
                            c.set(xx, yy, static_cast<uint8_t>(windowFirst + 2 + random.below(6)));
                        }
                    }
                }
            }
            x += w + (layer == 0 ? random.below(4) : 0);
        }
    }

    // The arena floor: dark, with a grid in perspective that glows towards the horizon and
    // fades out near the viewer, where the hint lines are written over it.
    const double vanishX = width / 2.0;
    auto gridShade = [&](double t) { // t: 0 on the horizon, 1 at the bottom edge
        double f = t < 0.08 ? 0.35 + 0.65 * t / 0.08 : std::max(0.12, 1.0 - (t - 0.08) * 2.6);
        return std::clamp(static_cast<int>(f * (gridCount - 1)), 0, gridCount - 1);
    };
    for (int y = horizon; y < height; ++y) {
        double t = static_cast<double>(y - horizon) / (height - 1 - horizon);
        double shade = std::pow(t, 0.7) * (floorCount - 1);
        for (int x = 0; x < width; ++x) {
            int step = static_cast<int>(shade);
            if ((shade - step) * 16 > bayer[y % 4][x % 4]) {
                ++step;
            }
            c.set(x, y, static_cast<uint8_t>(floorFirst + std::min(step, floorCount - 1)));
        }
    }
    // Lines across: equal steps on the ground, closer together near the horizon.
    int lastY = horizon;
    for (int k = 1; k < 60; ++k) {
        int y = horizon + static_cast<int>(std::lround(6.4 * k * k / 8.0));
        if (y >= height) {
            break;
        }
        if (y - lastY < 2) {
            continue;
        }
        lastY = y;
        double t = static_cast<double>(y - horizon) / (height - horizon);
        for (int x = 0; x < width; ++x) {
            c.set(x, y, static_cast<uint8_t>(gridFirst + gridShade(t)));
        }
    }
    // Lines running towards the vanishing point, left out where they would crowd together.
    for (int k = -16; k <= 16; ++k) {
        double bottomX = vanishX + k * 34.0;
        for (int y = horizon + 1; y < height; ++y) {
            double t = static_cast<double>(y - horizon) / (height - horizon);
            if (t * 34.0 < 3.0) {
                continue;
            }
            int x = static_cast<int>(std::lround(vanishX + (bottomX - vanishX) * t));
            c.set(x, y, static_cast<uint8_t>(gridFirst + gridShade(t)));
        }
    }
    // The horizon itself glows faintly.
    for (int x = 0; x < width; ++x) {
        c.set(x, horizon, static_cast<uint8_t>(gridFirst + 14));
    }

    // Two slender pylons framing the arena at mid-distance, each with a red beacon.
    auto pylon = [&](int baseX, int topY, int baseY, int direction) {
        for (int y = topY; y < baseY; ++y) {
            double t = static_cast<double>(y - topY) / (baseY - topY);
            int half = 1 + static_cast<int>(t * 3.5);
            for (int dx = -half; dx <= half; ++dx) {
                int edge = dx * direction == half ? 5 : (dx * direction == -half ? 0 : 2);
                c.set(baseX + dx, y, static_cast<uint8_t>(pylonFirst + edge));
            }
            if ((y - topY) % 10 == 5) { // struts
                for (int dx = -half; dx <= half; ++dx) {
                    c.set(baseX + dx, y, static_cast<uint8_t>(pylonFirst + 4));
                }
            }
        }
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                int d = dx * dx + dy * dy;
                if (d <= 5) {
                    int glow = d == 0 ? 7 : (d <= 2 ? 5 : 2);
                    c.set(baseX + dx, topY - 3 + dy, static_cast<uint8_t>(lightFirst + glow));
                }
            }
        }
    };
    pylon(34, 64, 138, 1);
    pylon(width - 35, 64, 138, -1);

    // Nothing visible may use entry 0, which the window treats as transparent.
    for (uint8_t& p : c.pixels) {
        if (p < skyFirst) {
            throw std::logic_error("background pixel drawn with a menu colour");
        }
    }
    return c.image();
}

struct Sheet {
    PCXImage image;
    std::string description;
};

// Lays the glyphs out in `rows` rows of the sheet, each glyph one pixel right of the
// previous one and each row one pixel below the previous row's glyphs, and writes the
// description that says so. `shade` gives the palette index of ink in each glyph row.
Sheet drawFontSheet(const std::vector<GlyphDesign>& designs, int glyphHeight, int rows,
                    const std::vector<uint8_t>& shade) {
    std::map<char32_t, bool> seen;
    for (const auto& d : designs) {
        if (seen[d.character]) {
            throw std::logic_error("glyph designed twice: " + utf8Of(d.character));
        }
        seen[d.character] = true;
    }
    // Printable ASCII and the letters of Latin-1 (all but the two signs among them).
    for (char32_t c = 32; c < 0x100; c = c == 126 ? 0xC0 : c + 1) {
        if (!seen[c] && c != 0xD7 && c != 0xF7) {
            throw std::logic_error("no glyph for " + utf8Of(c));
        }
    }
    // The arrows the training panel shows the directions with (left, up, right, down).
    for (char32_t c = 0x2190; c <= 0x2193; ++c) {
        if (!seen[c]) {
            throw std::logic_error("no glyph for " + utf8Of(c));
        }
    }

    struct Placed {
        const GlyphDesign* design;
        int width; // with the blank column
        int x;
        int y;
    };
    std::vector<std::vector<Placed>> layout(static_cast<size_t>(rows));
    const size_t perRow = (designs.size() + rows - 1) / rows;
    int sheetWidth = 0;
    for (size_t i = 0; i < designs.size(); ++i) {
        const GlyphDesign& d = designs[i];
        if (static_cast<int>(d.rows.size()) > glyphHeight) {
            throw std::logic_error("glyph too tall: " + utf8Of(d.character));
        }
        size_t inkWidth = 0;
        for (const auto& r : d.rows) {
            inkWidth = std::max(inkWidth, r.size());
        }
        for (const auto& r : d.rows) {
            if (!r.empty() && r.size() != inkWidth) {
                throw std::logic_error("ragged glyph: " + utf8Of(d.character));
            }
        }
        const int width = static_cast<int>(inkWidth) + 1;
        if (width > 9) {
            throw std::logic_error("glyph too wide: " + utf8Of(d.character));
        }
        auto& row = layout[i / perRow];
        int x = row.empty() ? 1 : row.back().x + row.back().width + 1;
        int y = (glyphHeight + 1) * static_cast<int>(i / perRow) + 1;
        row.push_back({&d, width, x, y});
        sheetWidth = std::max(sheetWidth, x + width + 1);
    }
    sheetWidth += sheetWidth & 1;
    const int sheetHeight = (glyphHeight + 1) * rows + 1;

    Canvas c(sheetWidth, sheetHeight);
    c.ramp(1, 7, {72, 72, 80}, {255, 255, 255});
    std::string description = std::to_string(glyphHeight);
    for (const auto& row : layout) {
        description += ':';
        description += std::to_string(row.size());
    }
    description += "\n";
    for (const auto& row : layout) {
        for (const Placed& p : row) {
            for (size_t ry = 0; ry < p.design->rows.size(); ++ry) {
                const std::string& r = p.design->rows[ry];
                for (size_t rx = 0; rx < r.size(); ++rx) {
                    if (r[rx] == '#') {
                        c.set(p.x + static_cast<int>(rx), p.y + static_cast<int>(ry), shade[ry]);
                    }
                }
            }
            description += utf8Of(p.design->character);
            description += static_cast<char>('0' + p.width);
            description += "\n";
        }
    }
    return {c.image(), description};
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    writeFileAtomic(path, bytes);
}

// ---------------------------------------------------------------------------------------
// The icon: a 32 by 32 crop of the background around the horizon's glow with the big font's
// "W" on it, three times its size, in the menus' highlight colours with a shadow. Every
// size of the icon file is that picture scaled by whole steps or halved, so it stays crisp.

struct Rgba {
    uint8_t r, g, b, a;
};

std::vector<Rgba> drawIconPicture(const PCXImage& background) {
    constexpr int size = 32;
    const int left = (background.width() - size) / 2;
    const int top = 124 - size + 6; // the horizon, with a strip of floor below it
    std::vector<uint8_t> indices(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            indices[static_cast<size_t>(y) * size + x] =
                background.imageData()[static_cast<size_t>(top + y) * background.width() + (left + x)];
        }
    }
    const GlyphDesign& w = *std::find_if(bigDesigns.begin(), bigDesigns.end(),
                                         [](const GlyphDesign& g) { return g.character == 'W'; });
    constexpr int scale = 3;
    const int glyphWidth = static_cast<int>(w.rows.front().size());
    const int glyphHeight = static_cast<int>(w.rows.size());
    const int x0 = (size - glyphWidth * scale) / 2;
    const int y0 = (size - glyphHeight * scale) / 2;
    auto ink = [&](int dx, int dy, uint8_t index) {
        for (int gy = 0; gy < glyphHeight; ++gy) {
            const std::string& row = w.rows[static_cast<size_t>(gy)];
            for (int gx = 0; gx < static_cast<int>(row.size()); ++gx) {
                if (row[static_cast<size_t>(gx)] != '#') {
                    continue;
                }
                for (int sy = 0; sy < scale; ++sy) {
                    for (int sx = 0; sx < scale; ++sx) {
                        int x = x0 + gx * scale + sx + dx;
                        int y = y0 + gy * scale + sy + dy;
                        if (x >= 0 && y >= 0 && x < size && y < size) {
                            // The lower half of the letter in the second highlight phase.
                            uint8_t shade = index == 11 && gy * 2 >= glyphHeight ? 12 : index;
                            indices[static_cast<size_t>(y) * size + x] = shade;
                        }
                    }
                }
            }
        }
    };
    ink(1, 1, 9);  // shadow
    ink(0, 0, 11); // highlight
    std::vector<Rgba> out;
    for (uint8_t index : indices) {
        const auto& p = background.paletteData();
        out.push_back({p[3 * index], p[3 * index + 1], p[3 * index + 2], 255});
    }
    return out;
}

// One image of the icon file: a 32-bit bottom-up DIB (its height counted twice, for the
// colour and the mask) and an all-visible mask.
std::vector<uint8_t> iconImage(const std::vector<Rgba>& picture, int pictureSize, int size) {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t maskRow = static_cast<uint32_t>((size + 31) / 32 * 4);
    put32(40);
    put32(static_cast<uint32_t>(size));
    put32(static_cast<uint32_t>(size * 2));
    put16(1);
    put16(32);
    put32(0);
    put32(static_cast<uint32_t>(size * size * 4) + maskRow * static_cast<uint32_t>(size));
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const Rgba& p = picture[static_cast<size_t>(y * pictureSize / size) * pictureSize +
                                    static_cast<size_t>(x * pictureSize / size)];
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    }
    out.insert(out.end(), maskRow * static_cast<size_t>(size), 0);
    return out;
}

std::vector<uint8_t> encodeIcon(const std::vector<Rgba>& picture) {
    constexpr int pictureSize = 32;
    const std::array<int, 5> sizes = {16, 32, 48, 64, 256};
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes) {
        images.push_back(iconImage(picture, pictureSize, size));
    }
    std::vector<uint8_t> out = {0, 0, 1, 0, static_cast<uint8_t>(sizes.size()), 0};
    uint32_t offset = static_cast<uint32_t>(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint8_t side = static_cast<uint8_t>(sizes[i] == 256 ? 0 : sizes[i]);
        const auto length = static_cast<uint32_t>(images[i].size());
        out.insert(out.end(), {side, side, 0, 0, 1, 0, 32, 0});
        for (uint32_t v : {length, offset}) {
            for (int b = 0; b < 4; ++b) {
                out.push_back(static_cast<uint8_t>(v >> (8 * b)));
            }
        }
        offset += length;
    }
    for (const auto& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> [<icon file>]\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        std::filesystem::create_directories(out);

        const PCXImage background = drawBackground();
        writeFile(out / "NETARENA.PCX", encodePcx(background));
        if (argc == 3) {
            writeFile(argv[2], encodeIcon(drawIconPicture(background)));
        }

        // Big font: one colour, entry 7, which the menus recolour.
        Sheet big =
            drawFontSheet(withMarkedLetters(bigDesigns, {6, 2}, true), 8, 3, std::vector<uint8_t>(8, 7));
        writeFile(out / "NETFONT1.PCX", encodePcx(big.image));
        writeFileAtomic(out / "NETFONT1.txt", std::string_view(big.description));

        // Small font: bright at the top, darker towards the bottom, entries 7 down to 2.
        Sheet small =
            drawFontSheet(withMarkedLetters(smallDesigns, {5, 1}, false), 7, 3, {7, 7, 6, 5, 4, 3, 2});
        writeFile(out / "NETFONT2.PCX", encodePcx(small.image));
        writeFileAtomic(out / "NETFONT2.txt", std::string_view(small.description));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
