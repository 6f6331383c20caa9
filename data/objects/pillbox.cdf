// The pillbox's shell: concrete base, steel turret.
Chassis_Data {
	Armor = 300
	Internal = 150
	Death_Sound "cardeath.wav"
}
