// types_test.cpp - the type table behind deftype: records, numbers, the type
// list, alias chains, and the names records keep.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "interp_env.h"
#include "kowlix.h"
#include "store/store.h"
#include "types/type_table.h"

using namespace kx;

namespace {

using kx::TypeRecord;

// The tests feed definitions to the interpreter as text, or link records by hand, and then inspect
// the records through the lookup functions. Nothing is torn down between tests, so definitions
// stay in the table: each test uses type names of its own and compares type numbers with the
// current counter instead of fixed values. Many checks compare pointers on purpose, because the
// identity of a record or name text is what they test.
class TypeTable : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }

    static void eval_ok(const char* text) {
        // A failed ASSERT returns only from this helper, so the calling test continues; later
        // checks there must cope with a definition that did not happen.
        ASSERT_NE(libkxevalstr(text), KX_NONE) << text;
    }
    // Reaches the record through the symbol's value instead of the type list, so a test can check
    // that both routes give one record. Null means that the symbol has no value or that its value
    // is not a type.
    static TypeRecord* record_of_value(const char* name) {
        Node* value = kx::symbol_value(xlenter(name));
        if (value == nullptr || value->kind != TYPE) return nullptr;
        return static_cast<TypeRecord*>(value->first.type);
    }
};

TEST_F(TypeTable, BuiltInRecordsEndTheListInTheirOrder) {
    const int32_t expected[] = {kx::CTOR_NIL, kx::CTOR_SYM, kx::CTOR_FPTR,
                                kx::CTOR_STR, kx::CTOR_INT, kx::CTOR_ANY};
    // Starting at the end marker skips the user definitions that other tests put in front, so the
    // result does not depend on test order.
    TypeRecord* r = kx::type_list_end();
    for (int32_t ctor : expected) {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ctor, ctor);
        EXPECT_TRUE(kx::is_anonymous_type(r));
        EXPECT_EQ(r->number, kx::kNoTypeNumber);
        EXPECT_EQ(kx::builtin_type(ctor), r);
        r = r->next;
    }
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(kx::builtin_type(kx::CTOR_LIST), nullptr);
}

TEST_F(TypeTable, DefinitionIsReachedByNameNumberAndValue) {
    eval_ok("(deftype Weight INT)");
    TypeRecord* r = kx::find_type("Weight");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r, kx::type_list_head());
    EXPECT_EQ(r->ctor, kx::CTOR_INT);
    EXPECT_GE(r->number, kx::kFirstTypeNumber);
    EXPECT_LT(r->number, kx::kTypeNumberLimit);
    EXPECT_EQ(kx::type_by_number(r->number), r);
    EXPECT_EQ(record_of_value("Weight"), r);
    // The record shares the symbol's own name text.
    EXPECT_EQ(r->name, kx::symbol_name(xlenter("Weight")));

    // A redefinition rewrites the record in place. Record, number and type node stay the same, so
    // whatever already points to them sees the new definition. No number is used up either: if the
    // type has number n, the next free one is still n + 1.
    const int32_t number = r->number;
    Node* type_node = kx::symbol_value(xlenter("Weight"));
    eval_ok("(deftype Weight SET STR)");
    EXPECT_EQ(kx::find_type("Weight"), r);
    EXPECT_EQ(r->number, number);
    EXPECT_EQ(r->ctor, kx::CTOR_SET);
    EXPECT_EQ(kx::element_type(r), kx::builtin_type(kx::CTOR_STR));
    EXPECT_EQ(kx::symbol_value(xlenter("Weight")), type_node);
    EXPECT_EQ(kx::next_type_number(), number + 1);
}

TEST_F(TypeTable, PlaceholderGetsItsNumberWhenDefined) {
    // Shrub is not defined yet, so naming it as an operand creates a placeholder record. It can be
    // found by name, but has no number and gives its symbol no value.
    eval_ok("(deftype Forest SET Shrub)");
    TypeRecord* placeholder = kx::find_type("Shrub");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->ctor, kx::CTOR_PLACEHOLDER);
    EXPECT_EQ(placeholder->number, kx::kNoTypeNumber);
    EXPECT_EQ(kx::symbol_value(xlenter("Shrub")), nullptr);
    TypeRecord* forest = kx::find_type("Forest");
    ASSERT_NE(forest, nullptr);
    TypeRecord* element = kx::element_type(forest);
    EXPECT_FALSE(kx::is_anonymous_type(forest));
    EXPECT_EQ(element, placeholder);

    // The number is taken at the definition, not at the first mention. The placeholder itself is
    // filled in, which keeps the operand pointer that Forest already holds correct.
    const int32_t before = kx::next_type_number();
    eval_ok("(deftype Shrub STR)");
    EXPECT_EQ(kx::find_type("Shrub"), placeholder);
    EXPECT_EQ(placeholder->number, before);
    EXPECT_EQ(kx::type_by_number(before), placeholder);
    EXPECT_EQ(record_of_value("Shrub"), placeholder);
}

TEST_F(TypeTable, OperandsOfCollectionsAreNewAnonymousRecords) {
    eval_ok("(deftype Table REL SYM LIST INT)");
    TypeRecord* r = kx::find_type("Table");
    ASSERT_NE(r, nullptr);
    // Plain operands such as SYM and INT resolve to the shared built-in records, while LIST INT
    // needs a record of its own, reachable only through the range pointer.
    EXPECT_EQ(kx::domain_type(r), kx::builtin_type(kx::CTOR_SYM));
    ASSERT_NE(r->range, nullptr);
    EXPECT_TRUE(kx::is_anonymous_type(r->range));
    EXPECT_EQ(r->range->ctor, kx::CTOR_LIST);
    EXPECT_EQ(r->range->number, kx::kNoTypeNumber);
    EXPECT_EQ(kx::element_type(r->range), kx::builtin_type(kx::CTOR_INT));
    // Anonymous records are not put on the type list.
    for (TypeRecord* t = kx::type_list_head(); t != kx::type_list_end(); t = t->next) {
        EXPECT_NE(t, r->range);
    }
}

TEST_F(TypeTable, TypeDefinedAsNilDoesNotEndTheUserPart) {
    eval_ok("(deftype Early INT)");
    // New definitions go to the head of the list, so Void stands before Early and has the same
    // constructor as the first built-in record. A search that took the first NIL record for the
    // end of the user part would stop at Void and miss Early.
    eval_ok("(deftype Void NIL)");
    EXPECT_NE(kx::find_type("Early"), nullptr);
    EXPECT_NE(libkxevalstr("(gettype (quote Early))"), KX_NONE);
    EXPECT_EQ(kx::find_type(""), nullptr);
}

TEST_F(TypeTable, TupleAndUnionEntriesKeepWrittenOrder) {
    eval_ok("(deftype Row TUP (key SYM) (cells LIST INT) (note STR))");
    TypeRecord* row = kx::find_type("Row");
    ASSERT_NE(row, nullptr);
    const char* labels[] = {"key", "cells", "note"};
    kx::FieldEntry* f = kx::first_field(row);
    for (const char* label : labels) {
        ASSERT_NE(f, nullptr);
        // This compares addresses, not text: the entry must share the name of the interned symbol.
        EXPECT_EQ(f->label, kx::symbol_name(xlenter(label)));
        Node* value = kx::symbol_value(xlenter(label));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->kind, LABEL);
        EXPECT_EQ(value->first.text, f->label);
        f = f->next;
    }
    EXPECT_EQ(f, nullptr);

    eval_ok("(deftype Either ALT NIL Row STR)");
    TypeRecord* either = kx::find_type("Either");
    ASSERT_NE(either, nullptr);
    const TypeRecord* expected[] = {kx::builtin_type(kx::CTOR_NIL), row,
                                    kx::builtin_type(kx::CTOR_STR)};
    kx::AltEntry* a = kx::first_alternative(either);
    for (const TypeRecord* t : expected) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->type, t);
        a = a->next;
    }
    EXPECT_EQ(a, nullptr);
}

// A definition whose words fail to read leaves no trace: resolution, which
// would add placeholders for the names it meets, never starts.
TEST_F(TypeTable, FailedReadingAddsNoPlaceholders) {
    // In each case the fresh name comes before the word that makes the definition fail, so
    // resolving names while still reading would already have created a placeholder, and find_type
    // would return it.
    const char* cases[][2] = {
        {"(deftype Bad1 REL Fresh1 TUP)", "Fresh1"},
        {"(deftype Bad2 ALT Fresh2 TUP)", "Fresh2"},
        {"(deftype Bad3 TUP (a Fresh3) (b))", "Fresh3"},
        {"(deftype Bad4 TUP (a Fresh4) (a INT))", "Fresh4"},
        {"(deftype Bad5 LIST Fresh5 5)", "Fresh5"},
        {"(deftype Bad6 EQ Fresh6 5)", "Fresh6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(libkxevalstr(c[0]), KX_NONE) << c[0];
        EXPECT_EQ(kx::find_type(c[1]), nullptr) << c[0];
    }
}

// Records made by hand: an alias chain that ends, and ones that close.
TEST_F(TypeTable, FollowEqStopsOnCycles) {
    // These records are never entered in the type table, so the walks can find them only through
    // the operand pointers, even when asked for a number.
    TypeRecord end{"End", 1400, kx::CTOR_INT, nullptr, nullptr, nullptr};
    TypeRecord c{"C", 1401, kx::CTOR_EQ, &end, nullptr, nullptr};
    TypeRecord b{"B", 1402, kx::CTOR_EQ, &c, nullptr, nullptr};
    TypeRecord a{"A", 1403, kx::CTOR_EQ, &b, nullptr, nullptr};
    EXPECT_EQ(kx::follow_eq(&a), &end);
    EXPECT_EQ(kx::follow_eq(&end), &end);
    // The walk stops at the record with the wanted number even if that is itself an alias: from a
    // it passes b (1402) and returns c (1401) without going on to end.
    EXPECT_EQ(kx::follow_eq_to(&a, 1401), &c);
    EXPECT_EQ(kx::follow_eq_to(&a, 1400), &end);

    TypeRecord self{"S", 1404, kx::CTOR_EQ, nullptr, nullptr, nullptr};
    self.operand = &self;
    EXPECT_EQ(kx::follow_eq(&self), nullptr);
    // A tail of three records leading into a loop of four.
    TypeRecord loop[4];
    // loop[3] gets number 1408 and points back to loop[0]. Counted from t0 it is the seventh
    // record, after the three of the tail and loop[0] to loop[2].
    for (int i = 0; i < 4; ++i) loop[i] = {"L", 1405 + i, kx::CTOR_EQ, &loop[(i + 1) % 4], nullptr, nullptr};
    TypeRecord t2{"T2", 1410, kx::CTOR_EQ, &loop[0], nullptr, nullptr};
    TypeRecord t1{"T1", 1411, kx::CTOR_EQ, &t2, nullptr, nullptr};
    TypeRecord t0{"T0", 1412, kx::CTOR_EQ, &t1, nullptr, nullptr};
    EXPECT_EQ(kx::follow_eq(&t0), nullptr);
    // Every record of the loop is looked at before the walk gives up.
    EXPECT_EQ(kx::follow_eq_to(&t0, 1408), &loop[3]);
    EXPECT_FALSE(kx::type_member(nullptr, &t0));
}

TEST_F(TypeTable, FilePortTypeTagsStreams) {
    eval_ok("(deftype Port FPTR)");
    // The stream is a C pointer, so the forms are built from nodes around it and evaluated
    // directly instead of being parsed from text.
    Node* stream = fpsexp(stdout);
    Node* form = l2sexp(xlenter("type"), l2sexp(xlenter("Port"), stream));
    Node* kind = libkxeval(form);
    ASSERT_NE(kind, KX_NONE);
    EXPECT_EQ(kind, xlenter("Port"));
    Node* test = l3sexp(xlenter("is"), xlenter("Port"), fpsexp(stdout));
    EXPECT_EQ(libkxeval(test), xlenter("true"));
}

TEST_F(TypeTable, GettypeItemsAreFreshSymbols) {
    eval_ok("(deftype Cell INT)");
    eval_ok("(deftype Box TUP (content Cell))");
    // The result has the shape (TUP (content Cell)). getele counts from 1, so item 2 is the field,
    // whose own items are the label and the type name.
    Node* list = libkxevalstr("(gettype (quote Box))");
    ASSERT_NE(list, KX_NONE);
    EXPECT_EQ(getele(1, list), xlenter("TUP"));
    Node* field = getele(2, list);
    ASSERT_NE(field, KX_NONE);
    Node* label = getele(1, field);
    Node* name = getele(2, field);
    ASSERT_NE(label, KX_NONE);
    ASSERT_NE(name, KX_NONE);
    // The text is equal but the node differs from the interned symbol. The fresh symbol must
    // therefore carry its own value, a label here and a type below.
    EXPECT_NE(label, xlenter("content"));
    EXPECT_STREQ(kx::symbol_name(label), "content");
    ASSERT_NE(kx::symbol_value(label), nullptr);
    EXPECT_EQ(kx::symbol_value(label)->kind, LABEL);
    EXPECT_STREQ(kx::symbol_value(label)->first.text, "content");
    EXPECT_NE(name, xlenter("Cell"));
    ASSERT_NE(kx::symbol_value(name), nullptr);
    EXPECT_EQ(kx::symbol_value(name)->kind, TYPE);
    EXPECT_EQ(kx::symbol_value(name)->first.type, kx::find_type("Cell"));
}

// Symbols that gettype makes are outside the symbol list; a definition that
// uses them keeps the names of the interned symbols, which outlive them.
TEST_F(TypeTable, DefinitionsFromGettypeItemsSurviveCollection) {
    eval_ok("(deftype Src TUP (slot INT))");
    // The evaluated form is (deftype Copy TUP (slot INT)), with the field taken straight from the
    // gettype result, so its symbols are the fresh ones.
    eval_ok("(eval (list (quote deftype) (quote Copy) (quote TUP) (second (gettype (quote Src)))))");
    // After the evaluation the fresh symbols can be collected. A field entry that had kept their
    // text would now point to released memory.
    eval_ok("(gc)");
    TypeRecord* copy = kx::find_type("Copy");
    ASSERT_NE(copy, nullptr);
    kx::FieldEntry* f = kx::first_field(copy);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->label, kx::symbol_name(xlenter("slot")));
    Node* v = libkxevalstr("(slot (Copy 9))");
    ASSERT_NE(v, KX_NONE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->first.value, 9);
    EXPECT_NE(libkxevalstr("(deffield (Copy 1) slot 2)"), KX_NONE);
}

// An argument of a construction or the value of a membership test may
// redefine the very type being applied: the walk goes on over the entries it
// started with, which the redefinition may not release under it (the address
// sanitizer sees it when it does).
TEST_F(TypeTable, RedefinitionDuringConstructionWalksTheOldEntries) {
    struct Case {
        const char* definition;
        const char* expression;
        const char* expected;  // an expression of the same value
    };
    // In the first case 1 is evaluated for a, then the argument for b redefines Rt with a single
    // field c and yields 2; the old entries still give (1 2). In the third, 3 belongs to the old
    // INT alternative but not to the new SYM, so true shows that the old entries were used.
    const Case cases[] = {
        {"(deftype Rt TUP (a INT) (b INT))", "(ignlab (Rt 1 (progn (deftype Rt TUP (c STR)) 2)))", "(cons 1 (cons 2 nil))"},
        {"(deftype Rn TUP (a LIST INT) (b SET STR))",
         "(ignlab (Rn (progn (deftype Rn ALT INT) (cons 1 nil)) (makeset \"x\")))",
         "(cons (cons 1 nil) (cons (makeset \"x\") nil))"},
        {"(deftype Ra ALT INT STR)", "(is Ra (progn (deftype Ra ALT SYM) 3))", "true"},
        {"(deftype Rl LIST SET INT)", "(is Rl (progn (deftype Rl INT) (cons (makeset 1) nil)))", "true"},
    };
    char text[10000], expected[10000];
    for (const Case& c : cases) {
        eval_ok(c.definition);
        Node* v = libkxevalstr(c.expression);
        ASSERT_NE(v, KX_NONE) << c.expression;
        // The two values are separate nodes, so their printed forms are compared. sexp2vel is not
        // told the buffer size, so a new case must print within 10000 bytes.
        sexp2vel(text, v);
        sexp2vel(expected, libkxevalstr(c.expected));
        EXPECT_STREQ(text, expected) << c.expression;
    }
}

// What a redefinition replaces is released once its evaluation is over: many
// redefinitions, each in an evaluation of its own or all in one, leave as
// many record and entry blocks as one.
TEST_F(TypeTable, RedefinitionsReleaseWhatTheyReplace) {
    const char* const definitions[] = {
        "(deftype Grow TUP (a INT) (b LIST SET INT) (c REL STR FF INT SYM))",
        "(deftype Grow ALT INT STR LIST INT)",
        "(deftype Grow SET REL INT LIST STR)",
    };
    // One full round comes first, so the baseline is counted with the last definition in place.
    // Each later round ends with that same definition, which makes the counts comparable.
    for (const char* d : definitions) eval_ok(d);
    const std::size_t blocks = kx::type_block_count();
    for (int i = 0; i < 3000; ++i) {
        for (const char* d : definitions) eval_ok(d);
    }
    EXPECT_EQ(kx::type_block_count(), blocks);
    // Here 9000 redefinitions happen inside a single evaluation, so replaced blocks may pile up
    // until it ends. The count is therefore read only afterwards, with the baseline's definition
    // in force again.
    eval_ok("(repeat 3000 (progn (deftype Grow TUP (a INT) (b LIST SET INT)) (deftype Grow ALT INT STR) "
            "(deftype Grow SET REL INT LIST STR)))");
    eval_ok("(deftype Grow SET REL INT LIST STR)");
    EXPECT_EQ(kx::type_block_count(), blocks);
}

}  // namespace
