#pragma once

struct KeyState {};
