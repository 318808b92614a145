// SPDX-License-Identifier: MIT
#include "curso/ExportCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace curso;
namespace fs = std::filesystem;

namespace {

TEST(ExportCommand, BadArgumentsAreNamedInPortugueseAndNothingIsWritten) {
    const fs::path file = fs::temp_directory_path() / ("export-" + std::to_string(::getpid()));
    const std::string f = file.string();
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--exportar", f, "PARIS"}, "falta a velocidade"},
        {{"--exportar"}, "falta o valor de --exportar"},
        {{"--exportar", f, "--ppm", "vinte", "PARIS"}, "pede um número inteiro, não «vinte»"},
        {{"--exportar", f, "--ppm", "20x", "PARIS"}, "pede um número inteiro"},
        {{"--exportar", f, "--ppm", "4", "PARIS"}, "--ppm fora do intervalo (de 5 a 60): 4"},
        {{"--exportar", f, "--ppm", "20", "--ppm-efetivo", "25", "PARIS"},
         "--ppm-efetivo deve ficar entre 5 e --ppm (20): 25"},
        {{"--exportar", f, "--ppm", "20", "--hz", "50", "PARIS"}, "--hz fora do intervalo"},
        {{"--exportar", f, "--ppm", "20"}, "falta o TEXTO"},
        {{"--exportar", f, "--ppm", "20", "   "}, "falta o TEXTO"},
        {{"--exportar", f, "--ppm", "20", "ação"}, "sem código Morse: «ç»"},
        {{"--exportar", f, "--ppm", "20", "--velocidade", "3", "PARIS"},
         "opção desconhecida: --velocidade"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        std::string messages;
        EXPECT_EQ(RunExport(arguments, messages), ExportBadArguments);
        EXPECT_NE(messages.find(message), std::string::npos) << messages;
        EXPECT_NE(messages.find("uso: quivel-curso --exportar"), std::string::npos);
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(ExportCommand, AFailedWriteSaysSoAndLeavesTheEarlierFileWhole) {
    const fs::path folder =
        fs::temp_directory_path() / ("export-folder-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // A file name that is a folder cannot be written as a file.
    std::string messages;
    EXPECT_EQ(RunExport({"--exportar", folder.string(), "--ppm", "20", "E"}, messages),
              ExportNotWritten);
    EXPECT_NE(messages.find("não foi possível gravar"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder));

    const fs::path file = folder / "aula.wav";
    std::ofstream(file) << "earlier";
    messages.clear();
    EXPECT_EQ(RunExport({"--exportar", file.string(), "--ppm", "70", "E"}, messages),
              ExportBadArguments);
    EXPECT_EQ(fs::file_size(file), 7u);
    EXPECT_EQ(RunExport({"--exportar", file.string(), "--ppm", "20", "E"}, messages),
              ExportWritten);
    EXPECT_GT(fs::file_size(file), 44u);
    fs::remove_all(folder);
}

} // namespace
