#pragma once

struct TextCodeState {};
