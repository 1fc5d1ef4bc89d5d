#pragma once
// Fixed texts of the table file format, as CP932 bytes.
#include <array>
#include <string>

namespace kiki::panel {

// Output port names of the remote-control unit, index 0 to 3: "Ａ黄" "Ａ黒" "Ｂ黄" "Ｂ黒".
const std::array<std::string, 4>& portNames();
// "<バッファローリモコンデータ>"
const std::string& buffaloTag();
// "<外部コマンド>"
const std::string& externalTag();
// "<リモコンデータ>": first words found within it are carried through a read and write.
const std::string& remoconDataTag();
// "<END>"
const std::string& endTag();

// Key letters handed to external-program cells, in row-major order.
inline constexpr std::string_view RemoconKeyAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

} // namespace kiki::panel
