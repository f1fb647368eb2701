// Packs a DLL's resource script and the files it names into a C++ source compiled into the
// library, so the loader finds them in the module definition.
//   kineta_rcpack OUTPUT.cpp PREFIX SCRIPT.rc FILE...
// defines PREFIX_resource_script, PREFIX_resource_files and PREFIX_resource_file_count.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

bool read(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string file_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: kineta_rcpack OUTPUT.cpp PREFIX SCRIPT.rc FILE...\n");
        return 2;
    }
    const std::string prefix = argv[2];
    std::string script;
    if (!read(argv[3], script)) {
        std::fprintf(stderr, "kineta_rcpack: cannot read %s\n", argv[3]);
        return 1;
    }
    std::ostringstream out;
    out << "// Made by kineta_rcpack from " << file_name(argv[3]) << "; do not edit.\n"
        << "#include \"platform/win16/module.h\"\n\n"
        << "extern const char " << prefix << "_resource_script[] = {";
    for (unsigned char c : script)
        out << static_cast<int>(c) << ",";
    out << "0};\n";
    const int files = argc - 4;
    for (int i = 0; i < files; ++i) {
        std::string bytes;
        if (!read(argv[4 + i], bytes)) {
            std::fprintf(stderr, "kineta_rcpack: cannot read %s\n", argv[4 + i]);
            return 1;
        }
        out << "static const unsigned char file" << i << "[] = {";
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            if (k % 32 == 0) out << "\n";
            out << static_cast<int>(static_cast<unsigned char>(bytes[k])) << ",";
        }
        out << "};\n";
    }
    out << "extern const win16::ResourceFile " << prefix << "_resource_files[] = {\n";
    for (int i = 0; i < files; ++i)
        out << "    {\"" << file_name(argv[4 + i]) << "\", file" << i << ", sizeof file" << i
            << "},\n";
    if (files == 0) out << "    {nullptr, nullptr, 0},\n";
    out << "};\nextern const std::size_t " << prefix << "_resource_file_count = " << files << ";\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    return file ? 0 : 1;
}
