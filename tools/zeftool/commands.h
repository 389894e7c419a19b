// The commands of zeftool. Each returns the process exit code.
#pragma once

#include <string>

int command_info(const std::string& path);
int command_frames(const std::string& path, long limit);
int command_extract(const std::string& path, const std::string& out_dir, int camera, long limit);
int command_version();
// Writes a synthetic two-camera recording below `dir` and reads it back.
int command_demo(const std::string& dir);
