/*
 * Fills two small simulated projects by hand, each with the same two classes and three messages; a
 * message's blocks are given in order, so the first entry is text block 1.
 */
#include "tests/support/plantproject.h"

wsim::SimProject MakeStationProject(bool priorities) {
    wsim::SimProject project;
    project.msgPriority = priorities;
    project.classes = {{1, "Alarm"}, {2, "Warnung"}};
    wsim::SimMessage first;
    first.number = 1;
    first.classNumber = 1;
    first.blocks = {"Kessel 1", "Druck hoch", "Meier"};
    wsim::SimMessage second;
    second.number = 2;
    second.classNumber = 2;
    second.blocks = {"Pumpe 2", "Temperatur", "Schulz"};
    wsim::SimMessage third;
    third.number = 3;
    third.classNumber = 1;
    third.blocks = {"Tor 3", "offen"};
    project.messages = {first, second, third};
    return project;
}

wsim::SimProject MakeTestProject() {
    wsim::SimProject project;
    project.classes = {{1, "Alarm"}, {2, "Warnung"}};
    wsim::SimMessage first;
    first.number = 1;
    first.classNumber = 1;
    // The six empty entries hold the places of blocks 4 to 9, so that "Ende" lands in block 10.
    first.blocks = {"Kessel 1", "Druck @1%d@ bar", "Meier;Huber", "", "", "", "", "", "", "Ende"};
    first.info = "Ventil pruefen";
    wsim::SimMessage second;
    second.number = 2;
    second.classNumber = 2;
    second.blocks = {"Pumpe 2", "Temperatur @2%d@ bis @3%d@ Grad", "Schulz"};
    wsim::SimMessage third;
    third.number = 3;
    third.classNumber = 1;
    // A single '@' that opens no value field, unlike the "@1%d@" of the first message.
    third.blocks = {"Tor 3", "offen @ Sekunden"};
    project.messages = {first, second, third};
    return project;
}
