/*
 * Fills the two tables that drive the reading of properties, for clients and for the root. Each
 * row pairs what to ask the server for with the update function its reply is handed to, so code
 * that sends and takes reads can treat all properties alike.
 */
#include "platform/x11/properties/property_table.h"

#include "platform/x11/properties/property_updates.h"
#include "platform/x11/properties/property_values.h"

namespace sf::platform::x11 {

namespace {

// How many values of each property are asked for at first.
constexpr std::uint32_t firstClassValues = 2048;  // 8 KiB of WM_CLASS
// A longer list leaves bytes_after above zero, which cutShort reports.
constexpr std::uint32_t firstAtomValues = 64;     // atoms of _NET_WM_STATE, _NET_WM_WINDOW_TYPE

}  // namespace

// Rows must stand in the order of their enum, since of() uses the enum's value as the index: two
// rows swapped would still compile, but each property would be read and applied as the other.
PropertyTable::PropertyTable(const xcb_ewmh_connection_t& atoms)
    : client_{{
          {ClientProperty::wmClass, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, firstClassValues,
           updateClassName},
          {ClientProperty::pid, atoms._NET_WM_PID, XCB_ATOM_CARDINAL, 1, updatePid},
          {ClientProperty::type, atoms._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, firstAtomValues,
           updateWindowType},
          {ClientProperty::state, atoms._NET_WM_STATE, XCB_ATOM_ATOM, firstAtomValues,
           updateWindowState},
          {ClientProperty::extents, atoms._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4,
           updateFrameExtents},
      }},
      root_{{
          {RootProperty::clientList, atoms._NET_CLIENT_LIST, XCB_ATOM_WINDOW, maxListedWindows,
           updateClientList},
          {RootProperty::stackingList, atoms._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW,
           maxListedWindows, updateStackingList},
          {RootProperty::activeWindow, atoms._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1,
           updateActiveWindow},
          {RootProperty::currentDesktop, atoms._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1,
           updateCurrentDesktop},
          {RootProperty::workAreas, atoms._NET_WORKAREA, XCB_ATOM_CARDINAL, maxPropertyValues,
           updateWorkAreas},
      }} {}

}  // namespace sf::platform::x11
