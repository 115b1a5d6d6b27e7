#pragma once

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <string>

// Test fixture: a fresh folder of its own under the temporary folder for
// every test, removed with everything in it afterwards.
class COrluneTempFolderTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder = boost::filesystem::temp_directory_path() /
                   boost::filesystem::unique_path("orlune-test-%%%%-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(m_folder);
    }
    void TearDown() override { boost::filesystem::remove_all(m_folder); }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    void WriteFile(const std::string& name, const std::string& content) const {
        std::ofstream(PathOf(name), std::ios::binary) << content;
    }

    // The whole file as it is on disk; empty when it cannot be read.
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    boost::filesystem::path m_folder;
};
