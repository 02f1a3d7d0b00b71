// The field table of a component type: its fields written once, read by both sides that need
// them, the component registry (template and scene files, copies; engine/assets/ComponentRegistry.h)
// and the script binding (properties of the bound class; engine/lua/Binder.h).
//
//   template <>
//   struct FieldTable<Spinner> {
//     template <class Fields>
//     static void Visit(Fields& f) {
//       f.template Field<&Spinner::speed>("speed");       // a data member
//       f.template Property<std::string, &Spinner::label,  // a getter and a setter; V is the
//                           &Spinner::set_label>("label");  //   value a file holds
//     }
//   };
//
//   ComponentRegistry::Register<Spinner>("Spinner").FieldsFrom<Spinner>();   // the file side
//   binder.Class<Spinner, Behaviour>("Spinner").FieldsFrom();                // the script side
//
// Members may also be given at run time (f.Field("speed", &Spinner::speed),
// f.template Property<std::string>("label", &Spinner::label, &Spinner::set_label)); given as
// template arguments, scripts reach them through accessors made for those members alone, which
// need no look at a stored member pointer (the faster form).
// A table lists the fields the type itself declares; a registry entry takes its bases' tables as
// well (files hold every field of the object flat), a bound class reaches them through its bound
// base class. Scripts get the members and accessors named here directly (no conversion through the
// file format). A field only one side has stays declared on that side, with the reason beside it.
#pragma once

namespace engine {

template <class T>
struct FieldTable;  // specialised beside the component (for example engine/ui/FieldTables.h)

}  // namespace engine
