// The maker's signing tool for program updates (Ed25519, libsodium):
//   ruduzav_imza anahtar <gizli-anahtar> <acik-anahtar>     makes a key pair; the public key is written as
//                                                          64 hex digits (the build's RUDUZAV_UPDATE_PUBLIC_KEY)
//   ruduzav_imza imzala <gizli-anahtar> <program> <imza>    writes the detached signature of a release
//   ruduzav_imza dogrula <acik-anahtar> <program> <imza>    checks a signature (exit code 0 when it verifies)
//   ruduzav_imza baslik <acik-anahtar> <baslik.h>           writes the key as a C header (the demo builds)
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool readFile(const char* path, std::vector<unsigned char>& out)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "%s okunamadı\n", path);
        return false;
    }
    out.clear();
    unsigned char block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        out.insert(out.end(), block, block + got);
    }
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) {
        std::fprintf(stderr, "%s okunamadı\n", path);
    }
    return ok;
}

bool writeFile(const char* path, const void* data, size_t size)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "%s yazılamadı\n", path);
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "%s yazılamadı\n", path);
        return false;
    }
    return true;
}

std::string toHex(const unsigned char* data, size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, size);
    hex.resize(size * 2);
    return hex;
}

bool readPublicKey(const char* path, unsigned char key[crypto_sign_PUBLICKEYBYTES])
{
    std::vector<unsigned char> text;
    if (!readFile(path, text)) {
        return false;
    }
    size_t length = 0;
    if (sodium_hex2bin(key, crypto_sign_PUBLICKEYBYTES, reinterpret_cast<const char*>(text.data()), text.size(),
                       " \r\n", &length, nullptr) != 0 ||
        length != crypto_sign_PUBLICKEYBYTES) {
        std::fprintf(stderr, "%s bir açık anahtar değil\n", path);
        return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "kullanım: ruduzav_imza anahtar <gizli-anahtar> <acik-anahtar>\n"
                         "          ruduzav_imza imzala <gizli-anahtar> <program> <imza>\n"
                         "          ruduzav_imza dogrula <acik-anahtar> <program> <imza>\n"
                         "          ruduzav_imza baslik <acik-anahtar> <baslik.h>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium başlatılamadı\n");
        return 1;
    }
    if (argc < 2) {
        return usage();
    }
    const std::string command = argv[1];
    if (command == "anahtar" && argc == 4) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        const std::string hex = toHex(publicKey, sizeof publicKey) + "\n";
        const bool ok = writeFile(argv[2], secretKey, sizeof secretKey) && writeFile(argv[3], hex.data(), hex.size());
        sodium_memzero(secretKey, sizeof secretKey);
        return ok ? 0 : 1;
    }
    if (command == "imzala" && argc == 5) {
        std::vector<unsigned char> secretKey;
        std::vector<unsigned char> program;
        if (!readFile(argv[2], secretKey) || !readFile(argv[3], program)) {
            return 1;
        }
        if (secretKey.size() != crypto_sign_SECRETKEYBYTES) {
            std::fprintf(stderr, "%s bir gizli anahtar değil\n", argv[2]);
            return 1;
        }
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, program.data(), program.size(), secretKey.data());
        sodium_memzero(secretKey.data(), secretKey.size());
        return writeFile(argv[4], signature, sizeof signature) ? 0 : 1;
    }
    if (command == "dogrula" && argc == 5) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        std::vector<unsigned char> program;
        std::vector<unsigned char> signature;
        if (!readPublicKey(argv[2], publicKey) || !readFile(argv[3], program) || !readFile(argv[4], signature)) {
            return 1;
        }
        if (signature.size() != crypto_sign_BYTES ||
            crypto_sign_verify_detached(signature.data(), program.data(), program.size(), publicKey) != 0) {
            std::fprintf(stderr, "imza doğrulanamadı\n");
            return 1;
        }
        std::printf("imza doğru\n");
        return 0;
    }
    if (command == "baslik" && argc == 4) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        if (!readPublicKey(argv[2], publicKey)) {
            return 1;
        }
        const std::string header = "// Made at build time by ruduzav_imza.\n#define RUDUZAV_DEMO_PUBLIC_KEY \"" +
                                   toHex(publicKey, sizeof publicKey) + "\"\n";
        return writeFile(argv[3], header.data(), header.size()) ? 0 : 1;
    }
    return usage();
}
