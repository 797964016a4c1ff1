// The day view's layout grids: which fields share a row and how much of the
// row's width each takes, for the normal layout and the compact one. The
// normal grid is also the field order of the text export.
#pragma once

#include "PimFields.h"

#include <array>
#include <cstdint>

struct PimGridCell {
    int32_t row;
    int32_t field;
    int32_t width; // percent of the row
};

// Cells grouped by row, rows ascending.
inline constexpr std::array<PimGridCell, 24> g_gridEntries{{
    {0, kFieldDate, 35},          {0, kFieldHome, 7},
    {0, kFieldFlags, 7},          {0, kFieldFun, 7},
    {0, kFieldExercise, 7},       {0, kFieldWeight, 7},
    {0, kFieldPicture, 7},        {0, kFieldWeather, 23},
    {1, kFieldEvents, 100},       {2, kFieldMilestones, 50},
    {2, kFieldSpecialEvents, 50}, {3, kFieldAppointments, 50},
    {3, kFieldAnniversaries, 50}, {4, kFieldProject1, 50},
    {4, kFieldProject2, 50},      {5, kFieldMovies, 50},
    {5, kFieldVideos, 50},        {6, kFieldPlays, 50},
    {6, kFieldConcerts, 50},      {7, kFieldBooks, 100},
    {8, kFieldGifts, 100},        {9, kFieldBreakfast, 33},
    {9, kFieldLunch, 33},         {9, kFieldDinner, 34},
}};

// Without Appointments, Concerts and Milestones, and so without rows 3 and 7.
inline constexpr std::array<PimGridCell, 21> g_compactGridEntries{{
    {0, kFieldDate, 35},          {0, kFieldHome, 7},
    {0, kFieldFlags, 7},          {0, kFieldFun, 7},
    {0, kFieldExercise, 7},       {0, kFieldWeight, 7},
    {0, kFieldPicture, 7},        {0, kFieldWeather, 23},
    {1, kFieldEvents, 100},       {2, kFieldAnniversaries, 50},
    {2, kFieldSpecialEvents, 50}, {4, kFieldProject1, 50},
    {4, kFieldProject2, 50},      {5, kFieldMovies, 50},
    {5, kFieldVideos, 50},        {6, kFieldPlays, 50},
    {6, kFieldBooks, 50},         {8, kFieldGifts, 100},
    {9, kFieldBreakfast, 33},     {9, kFieldLunch, 33},
    {9, kFieldDinner, 34},
}};
