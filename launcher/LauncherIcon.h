#pragma once

#include <cstdint>
#include <vector>

// The launcher's window icon, drawn by the program itself at any size: a rounded square shading
// from light to deep blue, with a white triangle pointing right (the dialog starts the runtime).
// Answers side x side pixels, row by row from the top, each as red, green, blue, alpha bytes.
std::vector<uint8_t> DrawLauncherIcon(int side);
