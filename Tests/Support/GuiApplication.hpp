#pragma once

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

namespace ovra::test {

// Drawing text needs an application object; one is made on first use (offscreen, as the
// tests' main sets the platform) and lives for the whole test program.
inline void ensureGuiApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "ovra-tests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
}

// Writes the picture as <test output>/pictures/<name>.png for people to look at; answers the
// path, empty when it could not be written.
inline std::filesystem::path writePicture(const QImage& image, const std::string& name) {
    const char* output = std::getenv("OVRA_TEST_OUTPUT");
    const std::filesystem::path folder = std::filesystem::path(output && *output ? output : "/tmp") / "pictures";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / (name + ".png");
    return image.save(QString::fromStdString(path.string()), "PNG") ? path : std::filesystem::path();
}

}  // namespace ovra::test
