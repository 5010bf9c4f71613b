// SPDX-License-Identifier: Apache-2.0
// The host's object interfaces: the binary contract between the host application and its plug-ins.
//
// Every interface is an abstract class whose virtual operations stand in a fixed slot order (overloads
// included) with no destructor slot; a host compiled separately from its own declarations of the same tables
// works with the library. There is no reference counting: pointers handed over are borrowed.
//
// The contract's headers need nothing but the standard library and include one another by their own names, so
// that hosts use them as installed (<kestrova/Kestrova.h>) just as the tree does.
#pragma once

#include <cstdint>

#include "KUID.h"

namespace Kestrova {

class KIKUIDList1;
class KIXMLNode1;
class KIXMLElement1;
class KIScheduledObject;

// Slots 0-2 of every interface.
class KIObjectBase {
 public:

  virtual KIObjectBase* QueryInterface(const KUID& id) = 0;  // 0
  virtual void ListInterfaces(KIKUIDList1* list) = 0;        // 1
  virtual const char* GetName() = 0;                         // 2

 protected:
  ~KIObjectBase() = default;
};

class KIAcceptConfiguration1 : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{B908FA5D-F73E-4F0A-9047-30563A167C69}");
  static constexpr KUID kIdAlternate = KUID::FromText("{6C9857E9-D591-47C3-8AFC-C7AFBD14FEA3}");

  virtual bool Configure(KIXMLNode1* configuration) = 0;  // 3

 protected:
  ~KIAcceptConfiguration1() = default;
};

class KIChunkReceiver : public KIObjectBase {
 public:
  virtual bool ReceiveChunk(KIXMLNode1* chunk) = 0;  // 3

 protected:
  ~KIChunkReceiver() = default;
};

class KIDataTransfer1 : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{1AD6FB32-B683-43CB-BF17-A520B331A1AD}");

  virtual void Send(KIXMLNode1* node) = 0;                                // 3
  virtual void Subscribe(KIChunkReceiver* receiver, const KUID& id) = 0;  // 4

 protected:
  ~KIDataTransfer1() = default;
};

class KIScheduledObject : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{9A998734-9DD7-48D0-AF93-DF84B70AEF3E}");

  virtual float RunStep() = 0;                              // 3
  virtual float GetProgress() = 0;                          // 4
  virtual bool IsRunning(std::uint64_t unused) = 0;         // 5: 8 bytes of arguments, not used
  virtual void Stop() = 0;                                  // 6
  virtual std::int32_t GetSchedulingHintA() = 0;            // 7
  virtual std::int32_t GetSchedulingHintB() = 0;            // 8
  virtual const char* GetDisplayName() = 0;                 // 9

 protected:
  ~KIScheduledObject() = default;
};

class KIXMLNode1 : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{F63BD675-C499-4A5F-BAEF-FF8E2D3B344E}");

  virtual const char* Value() = 0;                                                      // 3
  virtual void SetValue(const char* value) = 0;                                         // 4
  virtual void Clear() = 0;                                                             // 5
  virtual KIXMLNode1* Parent() = 0;                                                     // 6
  virtual KIXMLNode1* FirstChild(const char* value) = 0;                                // 7
  virtual KIXMLNode1* FirstChild() = 0;                                                 // 8
  virtual KIXMLNode1* LastChild(const char* value) = 0;                                 // 9
  virtual KIXMLNode1* LastChild() = 0;                                                  // 10
  virtual KIXMLNode1* IterateChildren(const char* value, KIXMLNode1* previous) = 0;     // 11
  virtual KIXMLNode1* IterateChildren(KIXMLNode1* previous) = 0;                        // 12
  virtual KIXMLNode1* InsertEndChild(KIXMLNode1* addThis) = 0;                          // 13
  virtual KIXMLNode1* LinkEndChild(KIXMLNode1* addThis) = 0;                            // 14
  virtual KIXMLNode1* InsertBeforeChild(KIXMLNode1* beforeThis, KIXMLNode1* addThis) = 0;  // 15
  virtual KIXMLNode1* InsertAfterChild(KIXMLNode1* afterThis, KIXMLNode1* addThis) = 0;    // 16
  virtual KIXMLNode1* ReplaceChild(KIXMLNode1* replaceThis, KIXMLNode1* withThis) = 0;     // 17
  virtual bool RemoveChild(KIXMLNode1* removeThis) = 0;                                 // 18
  virtual KIXMLNode1* PreviousSibling(const char* value) = 0;                           // 19
  virtual KIXMLNode1* PreviousSibling() = 0;                                            // 20
  virtual KIXMLNode1* NextSibling(const char* value) = 0;                               // 21
  virtual KIXMLNode1* NextSibling() = 0;                                                // 22
  virtual KIXMLElement1* NextSiblingElement(const char* value) = 0;                     // 23
  virtual KIXMLElement1* NextSiblingElement() = 0;                                      // 24
  virtual KIXMLElement1* FirstChildElement(const char* value) = 0;                      // 25
  virtual KIXMLElement1* FirstChildElement() = 0;                                       // 26
  virtual std::int32_t Type() = 0;                                                      // 27
  virtual bool NoChildren() = 0;                                                        // 28
  virtual KIXMLNode1* Clone() = 0;                                                      // 29

 protected:
  ~KIXMLNode1() = default;
};

class KIXMLElement1 : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{67FA119D-CA40-4088-8D0A-2B8397C63EA7}");

  virtual const char* Attribute(const char* name, double* value) = 0;             // 3
  virtual const char* Attribute(const char* name, std::int32_t* value) = 0;       // 4
  virtual const char* Attribute(const char* name) = 0;                            // 5
  virtual std::int32_t QueryIntAttribute(const char* name, std::int32_t* value) = 0;  // 6
  virtual std::int32_t QueryDoubleAttribute(const char* name, double* value) = 0;     // 7
  virtual void SetAttribute(const char* name, std::int32_t value) = 0;            // 8
  virtual void SetAttribute(const char* name, const char* value) = 0;             // 9
  virtual void SetDoubleAttribute(const char* name, double value) = 0;            // 10
  virtual void RemoveAttribute(const char* name) = 0;                             // 11

 protected:
  ~KIXMLElement1() = default;
};

class KIObjectBaseList1 : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{7B5C524E-6C46-4288-987D-1EE12C0292EE}");

  virtual void Reset() = 0;                     // 3
  virtual KIObjectBase* GetCurrent() = 0;       // 4
  virtual bool MoveNext() = 0;                  // 5
  virtual bool IsAtEnd() = 0;                   // 6
  virtual std::uint32_t GetCount() = 0;         // 7
  virtual KIObjectBase* GetNext() = 0;          // 8
  virtual bool IsEmpty() = 0;                   // 9
  virtual void Add(KIObjectBase* object) = 0;   // 10
  virtual void Clear() = 0;                     // 11

 protected:
  ~KIObjectBaseList1() = default;
};

// The same cursor list as KIObjectBaseList1, over identifiers; the library only calls Add (slot 10).
class KIKUIDList1 : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{1D8F1042-A31F-4799-BA67-3DF03EAC35EC}");

  virtual void Reset() = 0;                 // 3
  virtual const KUID* GetCurrent() = 0;     // 4
  virtual bool MoveNext() = 0;              // 5
  virtual bool IsAtEnd() = 0;               // 6
  virtual std::uint32_t GetCount() = 0;     // 7
  virtual const KUID* GetNext() = 0;        // 8
  virtual bool IsEmpty() = 0;               // 9
  virtual void Add(const KUID* id) = 0;     // 10
  virtual void Clear() = 0;                 // 11

 protected:
  ~KIKUIDList1() = default;
};

// The host's register of the objects that its components offer; the library only calls RegisterObject.
class KIComponentInfo : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{4C566CD6-A6D2-4DF9-A72E-23DC8114D7B3}");

  virtual const char* GetHostName() = 0;                         // 3
  virtual std::int32_t GetHostVersion() = 0;                     // 4
  virtual std::uint32_t GetObjectCount() = 0;                    // 5
  virtual KIScheduledObject* GetObjectAt(std::uint32_t index) = 0;  // 6
  virtual KIScheduledObject* FindObject(const char* displayName) = 0;  // 7
  virtual bool UnregisterObject(KIScheduledObject* object) = 0;  // 8
  virtual bool RegisterObject(KIScheduledObject* object) = 0;    // 9

 protected:
  ~KIComponentInfo() = default;
};

// Names the directory that holds the component's key files.
class KIDirectoryProvider : public KIObjectBase {
 public:
  static constexpr KUID kId = KUID::FromText("{CE411717-5651-4734-9D11-640D463A27AB}");

  virtual void SetDirectory(const char* path) = 0;  // 3
  virtual const char* GetDirectory() = 0;           // 4: NUL-terminated, no trailing separator

 protected:
  ~KIDirectoryProvider() = default;
};

// The face `Face` of `object` (Face::kId asked through QueryInterface), or null when it has none or `object` is null.
template <class Face>
Face* QueryFace(KIObjectBase* object) {
  return object != nullptr ? static_cast<Face*>(object->QueryInterface(Face::kId)) : nullptr;
}

// Identifiers of host container kinds that the library never creates.
constexpr KUID kIdKIStringList1 = KUID::FromText("{8A9E20AC-FE38-4C75-8ABB-7870403740A0}");
constexpr KUID kIdKIStringPairList = KUID::FromText("{340D0D66-EB6C-4411-BCB2-F05C43D8703F}");
constexpr KUID kIdKIVariant = KUID::FromText("{9B55E9D2-97BE-4A41-B81B-35F2AA27A5C6}");
constexpr KUID kIdKISettingMap = KUID::FromText("{91714677-4C90-41C1-A6FB-67013ACEB7B7}");

}  // namespace Kestrova
