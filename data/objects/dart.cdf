// The Dart's body: shared by every car built on it.
Entity_Data {
	Geometry_Files {
		Files = 1
		"dart.six" 0
	}
}
Chassis_Data {
	Name = Dart Runabout
	Weight = 3300
	Cost = 12000
	horn = vhorn4xx.wav
	Armor = 120
	Internal = 60
	Wheels {
		"dartwhl.six" none
	}
	engine_power = 220, 260, 300, 340
	coef_drag = 3, 3.2, 3.4, 3.6
	brakes_force = 0.8, 1.0, 1.2
	tire_friction = 1.8, 2.0, 2.2
	tire_skid_friction = 0.9, 1.0, 1.1
	rear_differential = 3.9, 3.7, 3.538, 3.3
	springs = 0.9, 1.0, 1.1
	cg_offset = 0.1, 0.0, -0.1
	burnout = 1
	BBox_Offsets {
		Front_Offset = 0.05
		Rear_Offset = 0.05
		Top_Offset = 0.1
		Bottom_Offset = 0.0
		Left_Offset = 0.02
		Right_Offset = 0.02
	}
}
