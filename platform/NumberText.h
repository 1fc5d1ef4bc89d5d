#pragma once
// Numbers typed into the windows. With Japanese input on, users type full-width digits
// ("３"); they count as the digits they are.
#include <QString>
#include <optional>

namespace kiki {

// The whole text (blanks around it allowed) must be a decimal number with an optional
// sign, inside [min, max]; full-width digits, signs and blanks are folded first (NFKC).
// Anything else, an empty text among it, gives no value.
std::optional<int> parseNumberText(const QString& text, int min, int max);

// A short code typed with Japanese input on (a panel's identifier, "Ｃ"): full-width letters
// and digits folded to the ASCII ones they are (NFKC), as numbers are folded.
QString foldedWidth(const QString& text);

// The message for a number field that holds something else: names the field and its range.
QString numberRangeMessage(const QString& field, int min, int max);

} // namespace kiki
