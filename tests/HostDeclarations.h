// SPDX-License-Identifier: Apache-2.0
// A host's own declarations of the plug-in contract, written independently of the library's headers: the same
// slot order, the same identifier layout. The module must work with a host compiled from these alone.
#pragma once

#include <cstdint>
#include <cstring>

namespace host {

struct Uuid {
  std::uint32_t a;
  std::uint16_t b, c;
  std::uint8_t d[8];
  bool operator==(const Uuid& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// {9A998734-9DD7-48D0-AF93-DF84B70AEF3E} and friends, written out by hand.
inline constexpr Uuid kConfig1{0xB908FA5D, 0xF73E, 0x4F0A, {0x90, 0x47, 0x30, 0x56, 0x3A, 0x16, 0x7C, 0x69}};
inline constexpr Uuid kConfig2{0x6C9857E9, 0xD591, 0x47C3, {0x8A, 0xFC, 0xC7, 0xAF, 0xBD, 0x14, 0xFE, 0xA3}};
inline constexpr Uuid kTransfer{0x1AD6FB32, 0xB683, 0x43CB, {0xBF, 0x17, 0xA5, 0x20, 0xB3, 0x31, 0xA1, 0xAD}};
inline constexpr Uuid kScheduled{0x9A998734, 0x9DD7, 0x48D0, {0xAF, 0x93, 0xDF, 0x84, 0xB7, 0x0A, 0xEF, 0x3E}};
inline constexpr Uuid kXmlNode{0xF63BD675, 0xC499, 0x4A5F, {0xBA, 0xEF, 0xFF, 0x8E, 0x2D, 0x3B, 0x34, 0x4E}};
inline constexpr Uuid kXmlElement{0x67FA119D, 0xCA40, 0x4088, {0x8D, 0x0A, 0x2B, 0x83, 0x97, 0xC6, 0x3E, 0xA7}};
inline constexpr Uuid kDirectory{0xCE411717, 0x5651, 0x4734, {0x9D, 0x11, 0x64, 0x0D, 0x46, 0x3A, 0x27, 0xAB}};

struct IdList;
struct Node;
struct Receiver;

struct Base {
  virtual Base* QueryInterface(const Uuid& id) = 0;
  virtual void ListInterfaces(IdList* list) = 0;
  virtual const char* GetName() = 0;
};

struct Configurable : Base {
  virtual bool Configure(Node* configuration) = 0;
};

struct Transfer : Base {
  virtual void Send(Node* node) = 0;
  virtual void Subscribe(Receiver* receiver, const Uuid& id) = 0;
};

struct Scheduled : Base {
  virtual float RunStep() = 0;
  virtual float GetProgress() = 0;
  virtual bool IsRunning(std::uint32_t, std::uint32_t) = 0;  // 8 bytes of arguments, as two halves here
  virtual void Stop() = 0;
  virtual int GetHintA() = 0;
  virtual int GetHintB() = 0;
  virtual const char* GetDisplayName() = 0;
};

// The cursor lists: only the slots up to Add matter to the module.
template <class Element>
struct CursorListOf : Base {
  virtual void Reset() = 0;
  virtual Element GetCurrent() = 0;
  virtual bool MoveNext() = 0;
  virtual bool IsAtEnd() = 0;
  virtual std::uint32_t GetCount() = 0;
  virtual Element GetNext() = 0;
  virtual bool IsEmpty() = 0;
  virtual void Add(Element element) = 0;
  virtual void Clear() = 0;
};
struct IdList : CursorListOf<const Uuid*> {};
struct ObjectList : CursorListOf<Base*> {};

struct ObjectRegister : Base {
  virtual const char* HostName() = 0;
  virtual int HostVersion() = 0;
  virtual std::uint32_t Count() = 0;
  virtual Scheduled* At(std::uint32_t) = 0;
  virtual Scheduled* Find(const char*) = 0;
  virtual bool Unregister(Scheduled*) = 0;
  virtual bool RegisterObject(Scheduled* object) = 0;  // slot 9
};

struct Directory : Base {
  virtual void SetDirectory(const char*) = 0;
  virtual const char* GetDirectory() = 0;
};

struct Receiver : Base {
  virtual bool ReceiveChunk(Node* chunk) = 0;
};


// The node slots the configuration reader uses are FirstChild (7 by value, 8 plain), Type (27) and Value (3);
// slots 9 to 26 only keep the others in line, and answer nothing.
struct Node : Base {
  virtual const char* Value() = 0;                        // 3
  virtual void SetValue(const char*) = 0;                 // 4
  virtual void Clear() = 0;                               // 5
  virtual Node* Parent() = 0;                             // 6
  virtual Node* FirstChild(const char* value) = 0;        // 7
  virtual Node* FirstChild() = 0;                         // 8
  virtual void Slot9() {}
  virtual void Slot10() {}
  virtual void Slot11() {}
  virtual void Slot12() {}
  virtual void Slot13() {}
  virtual void Slot14() {}
  virtual void Slot15() {}
  virtual void Slot16() {}
  virtual void Slot17() {}
  virtual void Slot18() {}
  virtual void Slot19() {}
  virtual void Slot20() {}
  virtual void Slot21() {}
  virtual void Slot22() {}
  virtual void Slot23() {}
  virtual void Slot24() {}
  virtual void Slot25() {}
  virtual void Slot26() {}
  virtual int Type() = 0;                                 // 27
  virtual bool NoChildren() = 0;                          // 28
  virtual Node* Clone() = 0;                              // 29
};

}  // namespace host
