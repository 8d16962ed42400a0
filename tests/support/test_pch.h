// What nearly every test translation unit parses: the test framework and the
// standard headers the tests lean on. Built once as a precompiled header and
// shared by every test binary, so each test file compiles only its own code.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
