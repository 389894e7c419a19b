// A synthetic camera picture, for demonstrations: a JPEG of a moving test card.
#pragma once

#include <cstdint>
#include <vector>

// A baseline JPEG (4:2:0) of width x height showing frame number `frame`.
std::vector<uint8_t> make_test_card_jpeg(int width, int height, int frame, int camera);
