#pragma once

struct EchoState {};
