#pragma once
// What makes an update trusted: the description signed with the key this installation pins, and every downloaded
// object matching the digest the signed description gives it.
#include <string>

struct UpdateFileRecord;

// The section of the description with one SHA-256 (hex) per file, keyed by subPath + fileName.
constexpr char kDigestSection[] = "FileDigest";
constexpr int kSignatureBytes = 64;

class CUpdateIntegrity
{
public:
    // The pinned public key (32 bytes, from the setting "PublicKey": 64 hex digits); empty when none is set,
    // and then no update is trusted.
    static std::string PinnedPublicKey();
    // Whether the setting "AllowHttp" lets addresses other than https through.
    static bool HttpAllowed();
    // True only for an Ed25519 signature of aData by aPublicKey (raw 32 bytes).
    static bool VerifySignature(const std::string& aData, const std::string& aSignature, const std::string& aPublicKey);
    // The file's SHA-256 in lower-case hex; false when it cannot be read.
    static bool Sha256OfFile(const char* aPath, std::string* aHex);
    static std::string Sha256Hex(const void* aData, size_t aSize);
    // Whether the address may be fetched: https, or http when the setting allows it.
    static bool IsAllowedUrl(const char* aUrl, bool aAllowHttp);
    // The digest the description gives the file (lower-case), or empty.
    static std::string DigestOf(const char* aDescriptionPath, const UpdateFileRecord& aFile);
    // 64 hex digits.
    static bool IsDigestText(const char* aText);
};
