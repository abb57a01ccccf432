#pragma once

#include <string>
#include <vector>

struct ZipMember {
    std::string name;
    std::string data;
};

enum class ZipCipher { None, Traditional, Aes256 };

// The bytes of a real zip archive made with libzip, members stored.
std::string MakeZip(const std::vector<ZipMember>& members, const std::string& password = "",
                    ZipCipher encryption = ZipCipher::None);
