#pragma once

struct LanguageState {};
