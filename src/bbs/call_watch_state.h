#pragma once

struct WatchState {};
